#pragma once

#include "platform/dos/removable_media.h"
#include "platform/media/udisks_client.h"

// The removable media of the file services, served by UDisks2: each removable volume with a file
// system (or a stick that holds none) is a medium, named by its block device's object path, with its
// drive's kind. Releasing a medium unmounts it and then, unless another volume of that drive is
// still mounted, ejects a reader's medium or powers any other drive off. Every call asks
// the service afresh; keeping a listing for a while is the drive map's business.

namespace media {

class UDisksMediaService final : public dos::RemovableMediaService {
public:
    std::optional<std::vector<dos::RemovableMedium>> Media() override;
    std::optional<std::string> Mount(const std::string& id) override;
    dos::ReleaseResult Release(const std::string& id) override;

private:
    UDisksClient client_;
};

} // namespace media
