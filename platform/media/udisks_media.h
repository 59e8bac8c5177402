#pragma once

#include <memory>

#include "platform/dos/removable_media.h"

// The removable media service of the machine, served by UDisks2 on the system bus (see
// udisks_media_service.h). This header needs no Qt, so the program's own code, which is compiled
// for code page 932, can install the service.

namespace media {

std::unique_ptr<dos::RemovableMediaService> CreateUDisksMediaService();

} // namespace media
