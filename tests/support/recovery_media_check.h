#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "recovery/recovery_writer.h"

// Checks recovery media on host directories against the set they were made for, with GoogleTest's
// expectations: each medium holds VARNO.REC and RECOVERY.DAT and nothing of a data medium, its
// record's every field (the entries' lengths and CRCs, the record's own CRC) says what the set's
// facts give, its piece has the record's length and CRC, and the first min(R, k) data pieces of
// each group come back from the others and the recovery pieces, byte for byte.

namespace test {

// directories: group 1's recovery media 1 to R, then group 2's ...; source: the whole file.
void ExpectRecoveryMedia(const std::vector<std::filesystem::path>& directories, const recovery::SetFacts& facts,
                         const std::string& source);

// The facts of a set of the given pieces of source, with their CRCs.
recovery::SetFacts FactsOf(const std::string& source, const std::vector<std::size_t>& pieceLengths, int recoveryCount,
                           std::uint32_t setIdentity, const std::string& fileName);

} // namespace test
