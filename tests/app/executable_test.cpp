/*
 * Starts the built program as a separate process and judges it by what it leaves behind: exit
 * status, transcript and error output. SetUp gives each test its own directory with a drive map,
 * and Run puts the script there, starts the program in it and waits for its end. Transcript and
 * Errors therefore describe the latest Run and need one before them.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/host_file.h"

// PARVOLIN.EXE itself on the scripted screen: the script file, the transcript file, and the exit
// status and message when the script does not fit.

namespace {

class Executable : public testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run at the same time out of each
        // other's files.
        dir_ = std::filesystem::temp_directory_path() / ("parvolin-exe-test-" + std::to_string(::getpid()) + "-" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "drives.map") << "C / fixed\n";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Runs the program with the script (UTF-8 text); the exit status.
    int Run(const std::string& script)
    {
        // Replaces the script of an earlier Run and closes the file before the program starts.
        std::ofstream(dir_ / "script.txt") << script;
        // The file names are relative to the directory entered first, and the locale is fixed so
        // that the texts are UTF-8 whatever the caller's environment says.
        std::string command = "cd '" + dir_.string() + "' && LC_ALL=C.UTF-8 PARVOLIN_DRIVES=drives.map " +
                              "PARVOLIN_SCRIPT=script.txt PARVOLIN_TRANSCRIPT=transcript.txt '" PARVOLIN_EXE
                              "' 2>err.txt";
        int status = std::system(command.c_str());
        // std::system returns a wait status, not the exit code: on Linux an exit with 3 arrives as
        // 768. The -1 for an abnormal end matches no expected status.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Transcript() const { return test::ReadHostFile(dir_ / "transcript.txt"); }
    std::string Errors() const { return test::ReadHostFile(dir_ / "err.txt"); }
    std::string DosDir() const
    {
        // Relies on drive C being mapped to the host's root: /tmp/x becomes C:\tmp\x.
        std::string dos = "C:" + dir_.string();
        for (char& c : dos) {
            c = c == '/' ? '\\' : c;
        }
        return dos;
    }

    std::filesystem::path dir_;
};

TEST_F(Executable, RunsTheScriptAndWritesTheTranscriptInTheLocale)
{
    // The script file is UTF-8, as the locale says, whatever the program's own texts are.
    EXPECT_EQ(Run(reinterpret_cast<const char*>(u8"menu 57664\nclose in \"Parvolin のバージョン情報\"\nclick 120\n")),
              0)
        << Errors();
    // The title is spelled as UTF-8 bytes, so the comparison does not depend on the encoding of
    // this source file.
    EXPECT_EQ(Transcript(),
              "dialog colours 0xFFFFFF on 0x000000\n"
              "create frame \"Parvolin\" 230x270 style 0x00CE0000\n"
              "create page 101 in \"Parvolin\"\n"
              "show \"Parvolin\"\n"
              "user menu \"Parvolin\" 57664\n"
              "create dialog 100 \"Parvolin \xE3\x81\xAE\xE3\x83\x90\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xB3"
              "\xE6\x83\x85\xE5\xA0\xB1\"\n"
              "show \"Parvolin "
              "\xE3\x81\xAE\xE3\x83\x90\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xB3\xE6\x83\x85\xE5\xA0\xB1\"\n"
              "user close \"Parvolin "
              "\xE3\x81\xAE\xE3\x83\x90\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xB3\xE6\x83\x85\xE5\xA0\xB1\"\n"
              "destroy \"Parvolin "
              "\xE3\x81\xAE\xE3\x83\x90\xE3\x83\xBC\xE3\x82\xB8\xE3\x83\xA7\xE3\x83\xB3\xE6\x83\x85\xE5\xA0\xB1\"\n"
              "user click \"Parvolin\" 120\n"
              "destroy \"Parvolin\"\n");
    EXPECT_EQ(Errors(), "");
}

// Status 3 means a readable script that does not match the program, either of them ending too
// early included. An unknown step word gives 1, even behind a click that would have ended the
// program.
TEST_F(Executable, AScriptThatDoesNotFitEndsWithAClearMessageAndStatus3)
{
    struct Case {
        const char* script;
        int status;
        const char* told;
    };
    const Case cases[] = {
        {"message 0 ok\n", 3, "answers a dialog the program has not shown: line 1: message 0 1"},
        {"", 3, "the script has ended"},
        {"click 120\nclick 101\n", 3, "the program ended before the script did; next step: line 2: click 101"},
        {"click 120\njump\n", 1, "script line 2: unknown step 'jump'"},
        {"click 5\n", 3, "has no control 5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.status);
        EXPECT_NE(Errors().find(c.told), std::string::npos) << Errors();
        // The transcript file holds every line up to the one the message ends with.
        const std::string errors = Errors();
        // Not every message quotes the transcript; those without this heading skip the check.
        if (const std::size_t lastLines = errors.find("Last lines of the transcript:\n");
            lastLines != std::string::npos) {
            std::istringstream told(errors.substr(lastLines));
            std::string line;
            std::string last;
            while (std::getline(told, line)) {
                // Quoted lines are indented by two spaces, so the last one found wins. The added
                // newline makes the search demand the line's end too, so a line cut short in the
                // file fails.
                last = line.starts_with("  ") ? line.substr(2) + "\n" : last;
            }
            EXPECT_NE(Transcript().find(last), std::string::npos) << last << Transcript();
        }
    }
}

// The third step answers a box that never appears, so the run fails only after the save has been
// carried out.
TEST_F(Executable, FilesWrittenBeforeAMismatchAreKept)
{
    std::string script = "key Ctrl+S\nsave \"" + DosDir() + "\\KEPT.VRN\"\nmessage 4 yes\n";
    EXPECT_EQ(Run(script), 3);
    EXPECT_TRUE(std::filesystem::exists(dir_ / "KEPT.VRN"));
    EXPECT_NE(Transcript().find("save-file"), std::string::npos);
}

} // namespace
