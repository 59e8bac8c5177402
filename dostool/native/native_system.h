#pragma once

#include "dostool/kvt_core.h"

// The native tool's system interface: files through the platform's drives and DOS paths (the same
// drive letters as the desktop program), the console through Console. The source directory is the
// process's working directory in DOS form.

namespace kvt_native {

const kvt::KvtSystem& NativeSystem();

} // namespace kvt_native
