#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/dos/file_io.h"

namespace test {

// Writes a file through the program's own file services at a DOS path, so that the drive sees it
// as the program's write (a stack or images drive carries it into its medium when it is closed).
inline void WriteDosFile(const char* path, const std::string& bytes)
{
    const dos::HFILE file = dos::_lcreat(path, 0);
    ASSERT_NE(file, dos::HFILE_ERROR) << path;
    EXPECT_EQ(dos::_lwrite(file, bytes.data(), static_cast<std::int64_t>(bytes.size())),
              static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(dos::_lclose(file), 0);
}

} // namespace test
