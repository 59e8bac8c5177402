// Faults in a resource script: each one names the line it is on, and the compiler executable
// fails the build with "file:line: message" and writes nothing.

#include "platform/rc/script_reader.h"
#include "tests/support/host_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Gives the script reader faulty input and checks the line and the message it reports, then runs
// the compiler as a separate process and checks its exit status, error output and files. Each row
// of kErrorCases becomes a test of its own through the ScriptErrors suite. Input too big to write
// as a row is built in the ScriptLimits tests. The CompilerExecutable tests each work in a
// temporary directory that is set up before the test and removed after it, and start the program
// through RunCompiler.
struct ErrorCase {
    const char* name;
    const char* script;
    int line;
    const char* message;
};

const ErrorCase kErrorCases[] = {
    {"unterminated string", "STRINGTABLE\nBEGIN\n 1 \"open\nEND\n", 3, "unterminated string"},
    {"line count with CR LF line ends", "STRINGTABLE\r\nBEGIN\r\n 1 \"a\\qb\"\r\nEND\r\n", 3, "unknown escape"},
    {"unknown escape", "STRINGTABLE\nBEGIN\n 1 \"a\\qb\"\nEND\n", 3, "unknown escape \\q"},
    {"hex escape without digits", "STRINGTABLE\nBEGIN\n 1 \"\\xZ\"\nEND\n", 3, "\\x needs a hex digit"},
    {"octal escape above a byte", "STRINGTABLE\nBEGIN\n 1 \"\\777\"\nEND\n", 3, "octal escape out of range"},
    {"lead byte without its trail byte", "STRINGTABLE\nBEGIN\n 1 \"\x81\"\nEND\n", 3, "broken double-byte character"},
    {"text outside quotes", "STRINGTABLE\nBEGIN\n 1 表示\nEND\n", 3, "unexpected character 0x95"},
    {"unterminated comment names its start", "\n/* open\n\n", 2, "unterminated comment"},
    {"missing END at the end", "STRINGTABLE\nBEGIN\n 1 \"a\"\n", 4, "expected END, found the end of the file"},
    {"duplicate string id across tables", "STRINGTABLE { 1 \"a\" }\nSTRINGTABLE\n{\n 1 \"b\" }\n", 4,
     "string 1 is defined twice"},
    {"unknown resource type", "\n5 BITMAP \"x.bmp\"\n", 2, "unknown resource type BITMAP"},
    {"resource id zero", "0 MENU BEGIN END\n", 1, "out of range"},
    {"menu item without a command", "1 MENU\nBEGIN\n MENUITEM \"x\"\nEND\n", 4, "expected ','"},
    {"menu keyword", "1 MENU\nBEGIN\n ITEM \"x\", 2\nEND\n", 3, "expected MENUITEM or POPUP, found ITEM"},
    {"accelerator key of two characters", "1 ACCELERATORS\nBEGIN\n \"NO\", 5, VIRTKEY\nEND\n", 3, "one character"},
    {"modifier without VIRTKEY", "1 ACCELERATORS\nBEGIN\n \"N\", 5, CONTROL\nEND\n", 3, "need VIRTKEY"},
    {"unknown virtual key", "1 ACCELERATORS\nBEGIN\n VK_F13, 5, VIRTKEY\nEND\n", 3, "unknown virtual key VK_F13"},
    {"duplicate dialog", "1 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n\n1 DIALOG 0, 0, 1, 1\nBEGIN\nEND\n", 5,
     "dialog 1 is defined twice"},
    {"unknown style", "1 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP |\n  WS_FLASHY\nBEGIN\nEND\n", 3, "unknown style WS_FLASHY"},
    {"style after a bar", "1 DIALOG 0, 0, 1, 1\nSTYLE WS_POPUP |\n, 4\nBEGIN\nEND\n", 3, "expected a style, found ','"},
    {"unknown dialog option", "1 DIALOG 0, 0, 1, 1\nMENU 5\nBEGIN\nEND\n", 2, "unknown dialog option MENU"},
    {"missing comma in a control", "1 DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"a\", 2, 3, 4 5, 6\nEND\n", 3, "expected ','"},
    {"unknown control statement", "1 DIALOG 0, 0, 1, 1\nBEGIN\n GROUPBOX \"a\", 2, 3, 4, 5, 6\nEND\n", 3,
     "unknown control statement GROUPBOX"},
    {"unknown control class", "1 DIALOG 0, 0, 1, 1\nBEGIN\n CONTROL \"a\", 2,\n \"Slider\", 0, 1, 2, 3, 4\nEND\n", 4,
     "unknown control class SLIDER"},
    {"coordinate out of range", "1 DIALOG 0, 0, 1, 1\nBEGIN\n LTEXT \"a\", 2, 40000, 4, 5, 6\nEND\n", 3,
     "out of range: 40000"},
    {"icon control without its icon", "1 DIALOG 0, 0, 1, 1\nBEGIN\n ICON 9, -1, 0, 0\nEND\n", 3,
     "icon 9 is not defined"},
    {"missing icon file", "\n3 ICON \"no-such.ico\"\n", 2, "cannot open icon file"},
    {"file that is not an icon", "3 ICON \"statements.rc\"\n", 1, "is not an icon file"},
    {"icon that names a directory", "\n3 ICON \".\"\n", 2, "is not a file"},
    {"icon that names a device", "3 ICON \"/dev/zero\"\n", 1, "is not a file"},
    {"duplicate icon", "3 ICON \"tiny.ico\"\n3 ICON \"tiny.ico\"\n", 2, "icon 3 is defined twice"},
    {"version without translation",
     "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\" { BLOCK \"040904E4\" { VALUE \"A\", \"B\" } }\nEND\n", 1,
     "no VarFileInfo translation"},
    {"language block that does not match the translation",
     "1 VERSIONINFO\nBEGIN\n BLOCK \"StringFileInfo\"\n BEGIN\n  BLOCK \"041104E4\" { }\n END\n"
     " BLOCK \"VarFileInfo\" { VALUE \"Translation\", 0x409, 1252 }\nEND\n",
     5, "does not match the translation 040904E4"},
    {"second version block",
     "1 VERSIONINFO { BLOCK \"VarFileInfo\" { VALUE \"Translation\", 0, 0 } }\n"
     "2 VERSIONINFO { }\n",
     2, "version block is defined twice"},
};

// Has no state of its own; it exists so that the test body can take an ErrorCase as its parameter.
class ScriptErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScriptErrors, NameTheLineAndTheFault)
{
    const ErrorCase& error = GetParam();
    try {
        // The second argument is the directory where icon names are looked up. The row that names
        // statements.rc depends on it: the file exists there, so the reader gets as far as finding
        // that it is not an icon.
        rc::ReadScript(error.script, RC_FIXTURE_DIR);
        // Reached only if nothing was thrown. FAIL returns from the test and does not throw, so
        // the handler below never sees it.
        FAIL() << "the script was accepted";
    } catch (const rc::ScriptError& fault) {
        EXPECT_EQ(fault.line(), error.line) << fault.what();
        EXPECT_NE(std::string(fault.what()).find(error.message), std::string::npos) << fault.what();
    }
}

// Without this the TEST_P body would not run for any row. The last argument makes each test's name
// from its row, and these names must differ, so two rows must not have names that come out the
// same.
INSTANTIATE_TEST_SUITE_P(Faults, ScriptErrors, testing::ValuesIn(kErrorCases),
                         [](const testing::TestParamInfo<ErrorCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores, so
                                 // "unknown style" becomes "unknown_style". The cast is needed
                                 // because isalnum is undefined for a negative char.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// Pop-ups nested far deeper than any menu: a fault on the line of the first one too deep, not a
// reader that recurses until the stack runs out.
TEST(ScriptLimits, NestedPopUpsStopAtTheirLimit)
{
    std::string script = "1 MENU\nBEGIN\n";
    for (int depth = 0; depth < 100000; ++depth) {
        script += " POPUP \"p\"\n BEGIN\n";
    }
    try {
        rc::ReadScript(script, RC_FIXTURE_DIR);
        FAIL() << "the script was accepted";
    } catch (const rc::ScriptError& fault) {
        // The menu is level 1, so the 16th POPUP, on line 2 + 2 * 16 - 1, is one level too many.
        EXPECT_EQ(fault.line(), 33) << fault.what();
        EXPECT_NE(std::string(fault.what()).find("nested deeper than 16"), std::string::npos) << fault.what();
    }
}

// An icon file is small: one past the limit is refused before the whole of a huge file (a disk
// image, say) is read into memory.
TEST(ScriptLimits, IconFileOverAMebibyteIsRefused)
{
    // The process id keeps test runs going on at the same time out of each other's directory.
    const std::filesystem::path directory =
        std::filesystem::temp_directory_path() / ("parvolin-rc-big-icon-" + std::to_string(getpid()));
    std::filesystem::create_directories(directory);
    // Exactly 1,048,576 bytes; the 'x' written after them makes the file one byte too long.
    std::string icon(std::size_t{1} << 20, '\0');
    // Gives the file a valid icon header, so that it is refused for its size and not for its type.
    // The length 6 is needed because the text begins with a zero byte, where the string would
    // otherwise end. Six bytes replace six, so the size stays the same.
    icon.replace(0, 6, std::string("\0\0\1\0\1\0", 6));
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the reader opens it.
    std::ofstream(directory / "big.ico", std::ios::binary) << icon << 'x';
    try {
        rc::ReadScript("\n5 ICON \"big.ico\"\n", directory);
        // Does not return as FAIL would, so the directory is still removed at the end.
        ADD_FAILURE() << "the script was accepted";
    } catch (const rc::ScriptError& fault) {
        EXPECT_EQ(fault.line(), 2) << fault.what();
        EXPECT_NE(std::string(fault.what()).find("is too large for an icon"), std::string::npos) << fault.what();
    }
    std::filesystem::remove_all(directory);
}

// Runs the compiler executable with the arguments; returns its exit status and what it wrote
// to its standard error.
struct CompilerRun {
    // The exit code, or -1 if the process did not end by exiting, for example when a signal
    // stopped it.
    int status;
    std::string errors;
};

CompilerRun RunCompiler(const std::string& arguments, const std::filesystem::path& errorFile)
{
    // The line is run by a shell, so callers quote arguments as they would there. The directory of
    // the error file must already exist, or the shell cannot open it and the compiler does not
    // start.
    const std::string command = std::string(RC_COMPILER) + " " + arguments + " 2>" + errorFile.string();
    const int result = std::system(command.c_str());
    // WEXITSTATUS has a meaning only if WIFEXITED is true. The error file is complete by now,
    // because std::system waits for the command to end.
    return {WIFEXITED(result) ? WEXITSTATUS(result) : -1, test::ReadHostFile(errorFile)};
}

class CompilerExecutable : public testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test's name together give each test its own directory, even when
        // several run at once.
        directory_ =
            std::filesystem::temp_directory_path() / ("parvolin-rc-test-" + std::to_string(::getpid()) + "-" +
                                                      testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier run with the same process id may have left, since a test that
        // expects no output file needs an empty directory.
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
    }
    // Runs after a failed assertion too, so failed tests do not leave files behind.
    void TearDown() override { std::filesystem::remove_all(directory_); }

    std::filesystem::path directory_;
};

TEST_F(CompilerExecutable, SyntaxErrorFailsWithFileAndLineAndWritesNothing)
{
    const auto script = directory_ / "broken.rc";
    std::ofstream(script) << "STRINGTABLE\nBEGIN\n    1 \"one\"\n    2, 3\nEND\n";
    const auto output = directory_ / "broken.cpp";

    const CompilerRun run = RunCompiler(script.string() + " " + output.string() + " ns::Tables", directory_ / "stderr");

    EXPECT_EQ(run.status, 1);
    // Compared whole, so the compiler must print this one line and nothing more.
    EXPECT_EQ(run.errors, script.string() + ":4: expected the string's text, found 3\n");
    // A partial file left here could pass for a finished one in the next build.
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(CompilerExecutable, WritesTablesAndADependencyFileNamingTheIcon)
{
    const auto output = directory_ / "statements.cpp";
    const auto depfile = directory_ / "statements.d";
    const std::string script = RC_FIXTURE_DIR "/statements.rc";

    const CompilerRun run =
        RunCompiler(script + " " + output.string() + " ns::Tables " + depfile.string(), directory_ / "stderr");

    ASSERT_EQ(run.status, 0) << run.errors;
    const std::string text = test::ReadHostFile(output);
    // The function argument ns::Tables is split: the part before :: becomes the namespace and the
    // rest the function's name.
    EXPECT_NE(text.find("namespace ns {"), std::string::npos);
    EXPECT_NE(text.find("const ui::ResourceSet& Tables()"), std::string::npos);
    const std::string line = test::ReadHostFile(depfile);
    // A make rule: the output, a colon, then the files it is built from. The icon is listed so
    // that a change to it alone rebuilds the tables.
    EXPECT_EQ(line, output.string() + ": " + script + " " + RC_FIXTURE_DIR "/tiny.ico\n");
}

TEST_F(CompilerExecutable, RefusesAFunctionNameThatIsNotAnIdentifier)
{
    // The script is a good one, so only the name can be at fault: its second part starts with a
    // digit. The single quotes are for the shell.
    const CompilerRun run =
        RunCompiler(std::string(RC_FIXTURE_DIR "/statements.rc ") + (directory_ / "x.cpp").string() + " 'ns::1bad'",
                    directory_ / "stderr");
    // A wrong command line gives 2, while a fault in the script gives 1.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.errors.find("usage"), std::string::npos);
}

} // namespace
