#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "copy/restore_module.h"
#include "program/program_paths.h"
#include "program/program_values.h"
#include "tests/support/host_file.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

// The packaged executables: PARVOLIN.EXE as the build leaves it, and this test, which the build
// packages the same way, so that it reads its own offset as the program does. The marker is taken
// from this executable's record, never written out here, since a second copy of it would make the
// record ambiguous to the packaging step.

namespace {

namespace fs = std::filesystem;

void WriteAll(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Marker()
{
    std::string marker;
    for (const volatile char& byte : PackagedRestoreModule.marker) {
        marker += byte;
    }
    return marker;
}

std::uint64_t Little(const std::string& bytes, std::size_t at, std::size_t width)
{
    std::uint64_t value = 0;
    for (std::size_t i = width; i-- > 0;) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The length of a 64-bit ELF file as the linker wrote it: its section header table comes last.
std::uint64_t ElfLength(const std::string& file)
{
    return Little(file, 0x28, 8) + Little(file, 0x3A, 2) * Little(file, 0x3C, 2);
}

// The offset in the one location record of a packaged file; 0 when the record is not there once.
std::uint64_t RecordedOffset(const std::string& file)
{
    const std::string marker = Marker();
    const std::size_t at = file.find(marker);
    if (at == std::string::npos || file.find(marker, at + 1) != std::string::npos) {
        return 0;
    }
    return Little(file, at + marker.size(), 8);
}

int RunPacker(const fs::path& executable, const fs::path& tool)
{
    const std::string command =
        "'" PARVOLIN_PACKER "' '" + executable.string() + "' '" + tool.string() + "' 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Packaging, ParvolinExeIsTheLinkedProgramPaddedTo16BytesAndThenKvtExeByteForByte)
{
    const std::string program = test::ReadHostFile(PARVOLIN_EXE);
    const std::string tool = test::ReadHostFile(KVT_EXE);
    ASSERT_GT(tool.size(), 2u);
    ASSERT_EQ(tool.substr(0, 2), "MZ");
    ASSERT_EQ(program.substr(0, 4),
              "\x7F"
              "ELF");

    const std::uint64_t offset = RecordedOffset(program);
    EXPECT_EQ(offset % 16, 0u);
    const std::uint64_t linked = ElfLength(program);
    EXPECT_EQ(offset, (linked + 15) / 16 * 16);
    ASSERT_EQ(program.size(), offset + tool.size());
    EXPECT_EQ(program.substr(linked, offset - linked), std::string(offset - linked, '\0'));
    EXPECT_TRUE(program.compare(offset, std::string::npos, tool) == 0);
}

TEST(Packaging, TheProgramReadsItsPatchedOffsetAndInstallsTheDosBuild)
{
    const std::string self = test::ReadHostFile("/proc/self/exe");
    const std::string tool = test::ReadHostFile(KVT_EXE);
    const std::uint64_t offset = PackagedRestoreModule.offset;
    EXPECT_EQ(offset, RecordedOffset(self));
    EXPECT_EQ(offset % 16, 0u);
    ASSERT_EQ(self.size(), offset + tool.size());

    test::TempDrives drives{{'A'}, {'P', "fixed"}};
    test::ScriptSession session;
    WriteAll(drives.Root('P') / "PARVOLIN.EXE", self);
    std::strcpy(ProgramDir, "P:\\");
    CurrentDrive = 'a';
    EXPECT_EQ(InstallRestoreModule(), 1);
    EXPECT_EQ(drives.Read('A', "KVT.EXE"), tool);
    EXPECT_TRUE(session.Messages().empty());
}

TEST(Packaging, PackagingAgainReplacesTheToolAndRefusesWhatItCannotPackage)
{
    test::TempDrives drives{{'W', "fixed"}};
    const fs::path work = drives.Root('W');
    const std::string program = test::ReadHostFile(PARVOLIN_EXE);
    const std::uint64_t offset = RecordedOffset(program);
    WriteAll(work / "PARVOLIN.EXE", program);
    fs::permissions(work / "PARVOLIN.EXE", fs::status(PARVOLIN_EXE).permissions());
    WriteAll(work / "OTHER.EXE", "MZ another tool");

    // A rebuilt tool alone: the program is cut back to its own length and takes the new one.
    ASSERT_EQ(RunPacker(work / "PARVOLIN.EXE", work / "OTHER.EXE"), 0);
    std::string repackaged = test::ReadHostFile(work / "PARVOLIN.EXE");
    EXPECT_EQ(RecordedOffset(repackaged), offset);
    EXPECT_EQ(repackaged.substr(0, offset), program.substr(0, offset));
    EXPECT_EQ(repackaged.substr(offset), "MZ another tool");
    EXPECT_EQ(fs::status(work / "PARVOLIN.EXE").permissions(), fs::status(PARVOLIN_EXE).permissions());
    ASSERT_EQ(RunPacker(work / "PARVOLIN.EXE", KVT_EXE), 0);
    EXPECT_TRUE(test::ReadHostFile(work / "PARVOLIN.EXE") == program);

    struct Case {
        const char* name;
        fs::path executable;
        fs::path tool;
    };
    WriteAll(work / "NOTDOS.EXE", "#!/bin/sh\n");
    WriteAll(work / "TWICE.EXE", program.substr(0, offset) + program.substr(0, offset));
    const Case refusals[] = {
        {"a tool that is no DOS executable", work / "PARVOLIN.EXE", work / "NOTDOS.EXE"},
        {"a missing tool", work / "PARVOLIN.EXE", work / "MISSING.EXE"},
        {"an executable without the record", work / "OTHER.EXE", KVT_EXE},
        {"an executable with the record twice", work / "TWICE.EXE", KVT_EXE},
    };
    for (const Case& c : refusals) {
        SCOPED_TRACE(c.name);
        const std::string before = test::ReadHostFile(c.executable);
        EXPECT_NE(RunPacker(c.executable, c.tool), 0);
        EXPECT_TRUE(test::ReadHostFile(c.executable) == before);
    }
}

} // namespace
