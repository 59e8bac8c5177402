#pragma once

#include "recovery/lost_media.h"

// The native tool's replacements of the disks it rebuilt (the --repair option): once the file is
// restored, it asks on the console for a disk for each lost one and writes that disk's piece and
// record there, from the output, through the same writer as the desktop program. A refused disk
// (one holding a set's files, one too small, a failed write or read-back) is asked for again; the
// user may skip a disk. It never changes the restored file.

namespace kvt_native {

// Asks for a disk for each lost disk of lost in drive (the user may name another) and writes its
// replacement there from output; says so when no disk was lost.
void WriteReplacements(const LostMedia& lost, int output, char drive);

} // namespace kvt_native
