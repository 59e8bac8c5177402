/*
 * Exercises the translation between DOS paths and host paths on drives rooted in temporary
 * directories. A path is parsed against the current drive and that drive's current directory, then
 * matched to a host path; host paths are mapped back through the drive roots. The current drive
 * and directories belong to the whole process, so the fixture selects drive A before each of its
 * tests, and the start-up test gives its rows processes of their own. Japanese names in the
 * literals are code page 932 bytes, while the host holds them as UTF-8.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>
#include <vector>

#include "platform/dos/directory.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "tests/support/host_file.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

class DosPath : public ::testing::Test {
protected:
    DosPath()
    {
        drives_.Write('A', "DATA/SUB/FILE.TXT", "x");
        drives_.Write('A', "Mixed.Txt", "m");
        // Both Japanese characters end in the byte 0x5C in code page 932, the same as a backslash,
        // so a parser that splits byte by byte would cut these names in two.
        drives_.Write('A', "表/ソ.TXT", "s");
        // Drives count from 1 for A; paths without a letter, such as "\ROOT" and "NAME", depend on
        // this choice.
        dos::_chdrive(1);
    }

    test::TempDrives drives_{{'A'}, {'B', "fixed"}};
};

// Folds the outcomes into one string for the tables: a host path alone for something that exists,
// with " (new)" for a name still free in an existing directory, and "(none)" when nothing
// resolves.
std::string Resolved(const char* path)
{
    const auto location = dos::ResolvePath(path);
    return location ? location->hostPath + (location->exists ? "" : " (new)") : "(none)";
}

TEST_F(DosPath, ParsesAgainstTheDriveAndItsCurrentDirectory)
{
    // Moves A off its root so that drive-relative rows differ from absolute ones: "a:x" gives
    // A:\DATA\x, while B, still at its root, gives B:\NAME.
    ASSERT_EQ(dos::_chdir("A:\\DATA"), 0);
    struct Case {
        const char* path;
        const char* parsed;
    } const cases[] = {
        {"A:\\X", "A:\\X"},
        {"a:x", "A:\\DATA\\x"},
        {"A:..", "A:\\"},
        {"A:..\\..\\..", "A:\\"},
        {"A:\\DATA\\.\\SUB\\..\\Y", "A:\\DATA\\Y"},
        {"A:\\", "A:\\"},
        {"A:", "A:\\DATA"},
        {"A:/DATA/SUB/", "A:\\DATA\\SUB"},
        {"\\ROOT", "A:\\ROOT"},
        {"NAME", "A:\\DATA\\NAME"},
        {"B:NAME", "B:\\NAME"},
        {"A:\\表\\ソ.TXT", "A:\\表\\ソ.TXT"},
    };
    for (const Case& c : cases) {
        const auto parsed = dos::ParseDosPath(c.path);
        ASSERT_TRUE(parsed.has_value()) << c.path;
        EXPECT_EQ(dos::FormatDosPath(*parsed), c.parsed) << c.path;
    }
    // Refused are an empty path, a drive that is no letter, an empty name between two separators
    // and a control character.
    for (const char* bad : {"", "1:\\X", "A:\\X\\\\Y", "A:\\\x01"}) {
        EXPECT_FALSE(dos::ParseDosPath(bad).has_value()) << bad;
    }
    // The limit counts the drive prefix: 3 + 253 = 256 characters are too many, 3 + 252 = 255
    // still pass.
    EXPECT_FALSE(dos::ParseDosPath("A:\\" + std::string(253, 'N')).has_value());
    EXPECT_TRUE(dos::ParseDosPath("A:\\" + std::string(252, 'N')).has_value());
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\DATA");
}

TEST_F(DosPath, ResolvesExactNamesFirstThenWithoutCase)
{
    const std::string a = drives_.Root('A').string();
    // Two files that differ only in case need a case-sensitive host file system; each must be
    // found by its exact spelling before case is ignored.
    fs::create_directory(drives_.Root('A') / "data2");
    std::ofstream(drives_.Root('A') / "data2" / "x") << "";
    std::ofstream(drives_.Root('A') / "data2" / "X") << "";
    // An existing directory takes the host's spelling but a new last name keeps the caller's, so
    // A:\data\new.txt becomes DATA/new.txt. A missing directory, or a file in a directory's place,
    // resolves to nothing.
    struct Case {
        const char* path;
        std::string host;
    } const cases[] = {
        {"A:\\DATA\\SUB\\FILE.TXT", a + "/DATA/SUB/FILE.TXT"},
        {"a:\\data\\sub\\file.txt", a + "/DATA/SUB/FILE.TXT"},
        {"A:\\MIXED.TXT", a + "/Mixed.Txt"},
        {"A:\\data2\\x", a + "/data2/x"},
        {"A:\\data2\\X", a + "/data2/X"},
        {"A:\\表\\ソ.txt", a + "/\xE8\xA1\xA8/\xE3\x82\xBD.TXT"},
        {"A:\\NEW.TXT", a + "/NEW.TXT (new)"},
        {"A:\\data\\new.txt", a + "/DATA/new.txt (new)"},
        {"A:\\NODIR\\NEW.TXT", "(none)"},
        {"A:\\MIXED.TXT\\X", "(none)"},
        {"E:\\X", "(none)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Resolved(c.path), c.host) << c.path;
    }
}

TEST_F(DosPath, ChangesDirectoryPerDriveAndStartsAtTheRootOfANewMedium)
{
    ASSERT_EQ(dos::_chdir("a:data\\sub"), 0);
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\DATA\\SUB");
    EXPECT_EQ(dos::GetCurrentDirectory(2).value(), "B:\\");
    EXPECT_EQ(Resolved("A:FILE.TXT"), drives_.Root('A').string() + "/DATA/SUB/FILE.TXT");
    EXPECT_EQ(dos::_chdir("A:..\\.."), 0);
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\");
    EXPECT_EQ(dos::_chdir("A:\\MIXED.TXT"), -1);
    EXPECT_EQ(dos::_chdir("A:\\NONE"), -1);

    // Leaves A away from its root first, as otherwise the reset checked below could not be told
    // from no change.
    ASSERT_EQ(dos::_chdir("A:\\DATA"), 0);
    test::TempDrives exchanged({{'A'}});
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\");
}

TEST_F(DosPath, HostPathsTakeTheDriveWithTheLongestRoot)
{
    test::TempDrives nested({{'C', "fixed"}});
    // PARVOLIN_DRIVES names the drive map file; appending to it adds a drive D whose root lies
    // inside C's.
    std::ofstream map(std::getenv("PARVOLIN_DRIVES"), std::ios::app);
    map << "D \"" << (nested.Root('C') / "inner").string() << "\" removable\n";
    // The line must be out of the stream's buffer before the next look-up reads the map.
    map.close();
    fs::create_directories(nested.Root('C') / "inner" / test::Utf8("表"));
    EXPECT_EQ(dos::HostPathToDos((nested.Root('C') / "top.txt").string()).value(), "C:\\top.txt");
    EXPECT_EQ(dos::HostPathToDos((nested.Root('C') / "inner" / test::Utf8("表") / "a").string()).value(), "D:\\表\\a");
    // The path is normalised before the roots are compared, so x/../inner is D's root itself
    // although x does not exist.
    EXPECT_EQ(dos::HostPathToDos(nested.Root('C').string() + "/x/../inner").value(), "D:\\");
    EXPECT_FALSE(dos::HostPathToDos("/elsewhere/x").has_value());
    // This character has no code page 932 form, so the file has no DOS name even though it lies
    // below C.
    EXPECT_FALSE(dos::HostPathToDos((nested.Root('C') / "\xF0\x9F\x98\x80").string()).has_value());
    EXPECT_FALSE(dos::HostPathToDos("relative/x").has_value());
}

// Host names whose code page 932 form does not come back byte for byte, or reads as a path, are
// not names of the namespace: U+00A5 and '\' both become 0x5C, U+301C and U+FF5E both become 0x8160
// (which comes back as U+FF5E).
TEST(HostNames, ANameThatDoesNotComeBackIsNoName)
{
    test::TempDrives drives({{'A'}});
    const fs::path root = drives.Root('A');
    const std::string waveDash = "\xE3\x80\x9C";
    const std::string fullwidthTilde = "\xEF\xBD\x9E";
    // Each file's content is unlike the others', so a later read shows which host file was
    // touched. The literals are split before "b" because a hex escape would otherwise take that
    // letter as another digit.
    const std::pair<std::string, std::string> files[] = {
        {"yen\xC2\xA5"
         "b",
         "yen"},
        {"keep\\b", "backslash"},
        {"keep\xC2\xA5"
         "b",
         "yen in keep"},
        {"col:on.txt", "colon"},
        {"wave" + waveDash + ".txt", "wave dash"},
        {"wave" + fullwidthTilde + ".txt", "fullwidth tilde"},
        {"only" + waveDash + ".txt", "only wave dash"},
        {"keep/b", "inside keep"},
    };
    fs::create_directory(root / "keep");
    for (const auto& [name, content] : files) {
        std::ofstream(root / name) << content;
    }
    const auto hostText = [&](const std::string& name) { return test::ReadHostFile(root / name); };

    std::set<std::string> listed;
    dos::find_t record;
    // The record carries the search from one call to the next; the first nonzero result ends it.
    for (unsigned result = dos::_dos_findfirst("A:\\*.*", dos::_A_SUBDIR, &record); result == 0;
         result = dos::_dos_findnext(&record)) {
        listed.insert(record.name);
    }
    EXPECT_EQ(listed, (std::set<std::string>{"keep", "wave\x81\x60.txt"}));

    struct Resolution {
        const char* path;
        std::string host;
    } const resolutions[] = {
        {"A:\\wave\x81\x60.txt", "/wave" + fullwidthTilde + ".txt"},
        {"A:\\WAVE\x81\x60.TXT", "/wave" + fullwidthTilde + ".txt"},
        {"A:\\only\x81\x60.txt", "/only" + fullwidthTilde + ".txt (new)"},
        {"A:\\ONLY\x81\x60.TXT", "/ONLY" + fullwidthTilde + ".TXT (new)"},
        {"A:\\keep\\b", "/keep/b"},
        {"A:\\col:on.txt", "(none)"},
        {"A:\\COL:ON.TXT", "(none)"},
    };
    for (const Resolution& r : resolutions) {
        const std::string expected = r.host[0] == '/' ? root.string() + r.host : r.host;
        EXPECT_EQ(Resolved(r.path), expected) << r.path;
    }

    for (const auto& [name, content] : files) {
        const bool reachable = name == "wave" + fullwidthTilde + ".txt" || name == "keep/b";
        EXPECT_EQ(dos::HostPathToDos((root / name).string()).has_value(), reachable) << name;
    }
    EXPECT_EQ(dos::HostPathToDos((root / ("wave" + fullwidthTilde + ".txt")).string()), "A:\\wave\x81\x60.txt");

    // Neither a read nor a write reaches the name that does not come back.
    EXPECT_EQ(dos::_lopen("A:\\only\x81\x60.txt", dos::OF_READ), dos::HFILE_ERROR);
    // Creates the fullwidth tilde name, leaving the wave dash file next to it untouched.
    const dos::HFILE file = dos::_lcreat("A:\\only\x81\x60.txt", 0);
    ASSERT_NE(file, dos::HFILE_ERROR);
    EXPECT_EQ(dos::_lwrite(file, "new", 3), 3);
    EXPECT_EQ(dos::_lclose(file), 0);
    EXPECT_EQ(hostText("only" + fullwidthTilde + ".txt"), "new");
    // Creating over an existing name empties it, which is why this file is left out of the content
    // check below.
    const dos::HFILE pair = dos::_lcreat("A:\\wave\x81\x60.txt", 0);
    ASSERT_NE(pair, dos::HFILE_ERROR);
    EXPECT_EQ(dos::_lclose(pair), 0);
    EXPECT_EQ(dos::_unlink("A:\\col:on.txt"), -1);
    EXPECT_EQ(dos::_lcreat("A:\\new:name", 0), dos::HFILE_ERROR);
    for (const auto& [name, content] : files) {
        if (name != "wave" + fullwidthTilde + ".txt") {
            EXPECT_EQ(hostText(name), content) << name;
        }
    }
    EXPECT_FALSE(fs::exists(root / "new:name"));
}

// The drives' state as a process starting in directory (below the drives' base) finds it.
std::string StartUpState(const fs::path& directory)
{
    // Has to come before the first call into dos, since that call reads the working directory to
    // set up the drives.
    if (chdir(directory.c_str()) != 0) {
        return "cannot enter " + directory.string();
    }
    std::string state = std::string("current ") + static_cast<char>('A' + dos::_getdrive() - 1);
    // Numbers without a drive give no value and are skipped, so the current drive can be named
    // without being listed, as C is in the last row.
    for (int drive = 1; drive <= 26; ++drive) {
        if (const auto current = dos::GetCurrentDirectory(drive)) {
            state += " " + *current;
        }
    }
    return state;
}

// The current directories are the process's own and are set up at its first use of the drives: each
// row runs in a fresh process, the test program started again for it.
TEST(StartUpDirectory, OnlyAFixedDriveTakesTheWorkingDirectoryAndRemovableDrivesStartAtTheirRoot)
{
    // This style executes the test program again instead of only forking, so the child does not
    // inherit drive state already set up here.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        std::vector<test::DriveSpec> drives;
        const char* directory;
        const char* state;
    } const cases[] = {
        {{{'A'}, {'B'}, {'C', "fixed", std::nullopt, false, ""}},
         "drive-A/SUB",
         "current C A:\\ B:\\ C:\\drive-A\\SUB"},
        {{{'A'}, {'C', "fixed", std::nullopt, false, ""}, {'D', "fixed"}},
         "drive-D/WORK",
         "current D A:\\ C:\\ D:\\WORK"},
        {{{'A'}, {'C', "fixed", std::nullopt, false, ""}}, "outside", "current C A:\\ C:\\outside"},
        {{{'A'}, {'B'}}, "drive-B/SUB", "current B A:\\ B:\\"},
        {{{'A'}, {'B'}}, "outside", "current C A:\\ B:\\"},
    };
    // Where roots nest, the deepest one takes the working directory: drive-D/WORK lies below both
    // C and D, yet C stays at its root and D starts in WORK.
    for (const Case& c : cases) {
        test::TempDrives drives(c.drives);
        fs::create_directories(drives.Base() / c.directory);
        fs::create_directories(drives.Root('A') / "SUB");
        EXPECT_EXIT(
            {
                const std::string state = StartUpState(drives.Base() / c.directory);
                std::fprintf(stderr, "%s\n", state.c_str());
                std::exit(state == c.state ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << c.directory << ": expected " << c.state;
    }
}

TEST_F(DosPath, SymbolicLinksAreNeverDirectoriesOnTheWay)
{
    // The link points to a real directory, so only its being a link can stop the walk. As the last
    // name it still resolves, to the link itself and not its target.
    fs::create_directory_symlink(drives_.Root('A') / "DATA", drives_.Root('A') / "LINK");
    EXPECT_EQ(Resolved("A:\\LINK\\SUB\\FILE.TXT"), "(none)");
    EXPECT_EQ(dos::_chdir("A:\\LINK"), -1);
    EXPECT_EQ(Resolved("A:\\LINK"), drives_.Root('A').string() + "/LINK");
}

} // namespace
