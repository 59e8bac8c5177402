/*
 * Checks that InstallRestoreModule copies the tool lying behind the program's own bytes in
 * PARVOLIN.EXE to KVT.EXE on the current drive. The function takes its inputs from globals, so the
 * fixture sets the offset, the program directory and the drive before a call. Afterwards the tests
 * compare the return value, the file on the temporary drive and the reports in the session's
 * transcript. One test covers successful copies, the other failures, whose message boxes need
 * their answers queued before the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "copy/restore_module.h"
#include "program/program_paths.h"
#include "program/program_values.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// A stand-in for the DOS tool: its header and bytes that differ at every position of a block.
std::string Tool(std::size_t length)
{
    std::string tool(length, '\0');
    // The fixed start value makes the bytes repeatable: a shorter tool is a prefix of a longer
    // one, and two calls with one length give equal strings.
    std::uint32_t state = 12345;
    for (char& byte : tool) {
        state = state * 1103515245u + 12345u;
        // The low bits of this generator repeat after short runs (the lowest byte after 256
        // steps), which would make all blocks of 4096 bytes alike. The top byte keeps them
        // distinct, so a block copied twice or out of order shows up.
        byte = static_cast<char>(state >> 24);
    }
    tool.replace(0, 2, "MZ");
    return tool;
}

// The program's own bytes in front of the tool: as long as the offset says.
constexpr std::uint64_t kProgramBytes = 1008;

class RestoreModule : public testing::Test {
protected:
    RestoreModule() { PackagedRestoreModule.offset = kProgramBytes; }
    // The offset is a global that outlives the fixture; resetting it also undoes the values the
    // failure cases put there.
    ~RestoreModule() override { PackagedRestoreModule.offset = 0; }

    // The program file P:\<directory>\PARVOLIN.EXE: the program's bytes, then the tool.
    void PutProgram(const std::string& directory, const std::string& tool) const
    {
        drives_.Write('P', directory + "/PARVOLIN.EXE", std::string(kProgramBytes, 'x') + tool);
    }

    // Sets the globals that stand in for parameters of InstallRestoreModule. They keep their
    // values afterwards, so each case calls this before installing.
    static void Use(const char* programDir, char drive)
    {
        std::strcpy(ProgramDir, programDir);
        CurrentDrive = drive;
    }

    // Tells a missing file (nullopt) from an empty one (an empty string).
    std::optional<std::string> Installed(char drive) const
    {
        const fs::path path = drives_.Root(drive) / "KVT.EXE";
        return fs::exists(path) ? std::optional(drives_.Read(drive, "KVT.EXE")) : std::nullopt;
    }

    // The transcript lines of the alert sounds and the message boxes, in order.
    std::vector<std::string> Reports() const
    {
        // The transcript grows for as long as the session lives, so a test with several cases has
        // to skip the reports of the earlier ones.
        std::vector<std::string> reports;
        for (const std::string& line : session_.screen.Transcript()) {
            if (line.rfind("message ", 0) == 0 || line.rfind("beep ", 0) == 0) {
                reports.push_back(line);
            }
        }
        return reports;
    }

    static long OpenDescriptors()
    {
        // The iterator's own descriptor is counted too, but equally in each call, so two counts
        // can still be compared.
        return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
    }

    static std::string OkBox(const std::string& text) { return "message 0x00 \"Parvolin\" \"" + text + "\" -> 1"; }

    // F has room for 6000 bytes, less than the tool of 8813 in the failure test. R is
    // write-protected. G has plenty of room for the tool, so that only its full root directory
    // stands in the way.
    test::TempDrives drives_{{'A'},
                             {'P', "fixed"},
                             {'F', "removable", 6000},
                             {'R', "removable", std::nullopt, true},
                             {'G', "removable", 1457664}};
    test::ScriptSession session_;
};

TEST_F(RestoreModule, WritesTheToolFromItsOffsetWhateverTheProgramDirectoryLooksLike)
{
    struct Case {
        const char* name;
        const char* programDir;
        const char* hostDirectory;
        std::size_t toolLength;
        const char* existing; // an older KVT.EXE on the medium, or nullptr
    };
    // The lengths cover the ends of a copy in blocks of 4096: 8813 is two blocks and 621 bytes,
    // 5000 one block and 904, 700 less than a block, and 8192 exactly two.
    const Case cases[] = {
        {"a directory ending in the separator", "P:\\TOOLS\\", "TOOLS", 2 * 4096 + 621, nullptr},
        {"a directory without the separator", "P:\\TOOLS", "TOOLS", 2 * 4096 + 621, nullptr},
        // The last byte of "表" is 0x5C, the separator's byte, but not a separator.
        {"a double-byte name ending in the separator's byte", "P:\\表", "表", 5000, nullptr},
        {"an existing longer KVT.EXE is replaced", "P:\\TOOLS\\", "TOOLS", 700, "old tool"},
        {"a tool of whole blocks ends with an empty read", "P:\\TOOLS\\", "TOOLS", 2 * 4096, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tool = Tool(c.toolLength);
        PutProgram(c.hostDirectory, tool);
        if (c.existing != nullptr) {
            // The old file's 20000 bytes outlast the new 700, so a copy that did not truncate
            // would leave a tail of 'o'.
            drives_.Write('A', "KVT.EXE", std::string(20000, 'o'));
        }
        Use(c.programDir, 'a');
        EXPECT_EQ(InstallRestoreModule(), 1);
        EXPECT_EQ(Installed('A'), tool);
        EXPECT_TRUE(Reports().empty());
        fs::remove(drives_.Root('A') / "KVT.EXE");
    }
}

TEST_F(RestoreModule, EachFailureIsExplainedAndGivesZero)
{
    struct Case {
        const char* name;
        const char* programDir;
        char drive;
        std::uint64_t offset;
        std::vector<std::string> reports;
        bool partialTool; // a KVT.EXE with the first bytes of the tool stays on the medium
    };
    // This value does not fit a signed 64-bit file position, so the seek fails although the
    // program file opens.
    const std::uint64_t tooFar = std::numeric_limits<std::uint64_t>::max();
    const std::size_t toolLength = 2 * 4096 + 621;
    const Case cases[] = {
        {"the program is missing",
         "P:\\ELSEWHERE\\",
         'a',
         kProgramBytes,
         {OkBox("[P:\\ELSEWHERE\\PARVOLIN.EXE]がｵｰﾌﾟﾝできません。")},
         false},
        {"the offset cannot be set",
         "P:\\TOOLS\\",
         'a',
         tooFar,
         {OkBox("[P:\\TOOLS\\PARVOLIN.EXE]がｼｰｸできません。")},
         false},
        {"KVT.EXE cannot be created",
         "P:\\TOOLS\\",
         'r',
         kProgramBytes,
         {OkBox("[r:\\KVT.EXE]がｵｰﾌﾟﾝできません。")},
         false},
        // A floppy's root holds 224 entries, all taken here.
        {"the medium's root directory is full",
         "P:\\TOOLS\\",
         'g',
         kProgramBytes,
         {OkBox("ﾒﾃﾞｨｱのﾙｰﾄﾃﾞｨﾚｸﾄﾘがいっぱいで[g:\\KVT.EXE]を作成できません。")},
         false},
        {"the medium has less room than the tool",
         "P:\\TOOLS\\",
         'f',
         kProgramBytes,
         {"beep 0x20", OkBox("[f:\\KVT.EXE]の書き込みに失敗しました。")},
         true},
        // A program file cut short after packaging holds no tool: an empty KVT.EXE is no success.
        {"nothing behind the offset",
         "P:\\TOOLS\\",
         'a',
         kProgramBytes + toolLength,
         {"beep 0x20", OkBox("[P:\\TOOLS\\PARVOLIN.EXE]の読み込みに失敗しました。")},
         false},
    };
    const std::string tool = Tool(toolLength);
    PutProgram("TOOLS", tool);
    for (int i = 0; i < 224; ++i) {
        drives_.Write('G', "F" + std::to_string(i) + ".TXT", "x");
    }
    // Every way out closes both files.
    const long descriptorsBefore = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t reportsBefore = Reports().size();
        // A box needs an answer waiting before it opens; a beep needs none.
        for (std::size_t i = 0; i < c.reports.size(); ++i) {
            if (c.reports[i].rfind("message ", 0) == 0) {
                session_.user.AnswerMessage(ui::MB_OK, ui::IDOK);
            }
        }
        // In the last case the offset is 1008 + 8813 = 9821, the exact length of the program file:
        // the seek succeeds and the first read finds nothing.
        PackagedRestoreModule.offset = c.offset;
        Use(c.programDir, c.drive);
        EXPECT_EQ(InstallRestoreModule(), 0);
        const std::vector<std::string> reports = Reports();
        EXPECT_EQ(std::vector<std::string>(reports.begin() + static_cast<long>(reportsBefore), reports.end()),
                  c.reports);
        EXPECT_TRUE(session_.user.Finished());

        const char upper = static_cast<char>(c.drive - 'a' + 'A');
        const std::optional<std::string> installed = Installed(upper);
        // What was written before the medium filled up must be an unchanged beginning of the tool.
        // In the other cases either no file or an empty one is accepted.
        if (c.partialTool) {
            ASSERT_TRUE(installed.has_value());
            EXPECT_LT(installed->size(), tool.size());
            EXPECT_EQ(tool.substr(0, installed->size()), *installed);
        } else if (installed) {
            EXPECT_EQ(*installed, "");
        }
    }
    EXPECT_EQ(OpenDescriptors(), descriptorsBefore);
}

} // namespace
