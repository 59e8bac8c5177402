#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The recovery media of a set, made in memory for tests: for each group, R records (VARNO.REC's
// bytes, from the copy's own record writer) and R recovery pieces (RECOVERY.DAT's bytes, from the
// shared code over the whole padded pieces at once, not the copy's stripes). It reads and writes no
// file.

namespace test {

struct RecoveryMediumBytes {
    int group = 0;
    int number = 0;
    std::string record;
    std::string piece;
};

// pieces: every data piece of the set in disk order; name: the split file's bare name.
std::vector<RecoveryMediumBytes> MakeRecoveryMedia(const std::vector<std::string>& pieces, int recoveryCount,
                                                   std::uint32_t identity, const std::string& name);

// A record's bytes with its closing CRC made again, after a test changed a field.
std::string WithRecordCrc(std::string record);

} // namespace test
