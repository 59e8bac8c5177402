#pragma once

#include "dostool/kvt_core.h"

// The native tool's rebuild of lost disks: the recovery records read from the disks, the lost
// disks and the rebuild of each damaged group inside the output, as the desktop restore does it,
// behind the tool's KvtRecovery. One run a process.

namespace kvt_native {

const kvt::KvtRecovery& NativeRecovery();

// Makes the run write a replacement of every disk it rebuilt once the file is restored (the
// --repair option).
void WriteReplacementsOfRebuiltDisks();

} // namespace kvt_native
