#pragma once

#include <filesystem>
#include <span>

#include "recovery/recovery_writer.h"

// A whole set's recovery media written at once into host directories, one directory a medium:
// what the benchmark measures against other tools, and how tests make sets with recovery media
// without running the copy. Each group's recovery pieces are computed in one pass over the source
// (see RecoveryStripes) and every medium gets VARNO.REC and RECOVERY.DAT as the copy writes them.
// It neither prompts nor clears a directory nor checks the space in it.

namespace recovery {

// Writes the recovery media of every group of the set whose file is `source` into `directories`,
// which must exist: group 1's media 1 to R first, then group 2's, and so on. False when the source
// cannot be read or a file cannot be written.
bool WriteRecoveryMedia(const std::filesystem::path& source, const SetFacts& facts,
                        std::span<const std::filesystem::path> directories);

} // namespace recovery
