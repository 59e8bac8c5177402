#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/dos/directory.h"
#include "platform/dos/dos_path.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

class DosPath : public ::testing::Test {
protected:
    DosPath()
    {
        drives_.Write('A', "DATA/SUB/FILE.TXT", "x");
        drives_.Write('A', "Mixed.Txt", "m");
        drives_.Write('A', "表/ソ.TXT", "s");
        dos::_chdrive(1);
    }

    test::TempDrives drives_{{'A'}, {'B', "fixed"}};
};

std::string Resolved(const char* path)
{
    const auto location = dos::ResolvePath(path);
    return location ? location->hostPath + (location->exists ? "" : " (new)") : "(none)";
}

TEST_F(DosPath, ParsesAgainstTheDriveAndItsCurrentDirectory)
{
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
    for (const char* bad : {"", "1:\\X", "A:\\X\\\\Y", "A:\\\x01"}) {
        EXPECT_FALSE(dos::ParseDosPath(bad).has_value()) << bad;
    }
    EXPECT_FALSE(dos::ParseDosPath("A:\\" + std::string(253, 'N')).has_value());
    EXPECT_TRUE(dos::ParseDosPath("A:\\" + std::string(252, 'N')).has_value());
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\DATA");
}

TEST_F(DosPath, ResolvesExactNamesFirstThenWithoutCase)
{
    const std::string a = drives_.Root('A').string();
    fs::create_directory(drives_.Root('A') / "data2");
    std::ofstream(drives_.Root('A') / "data2" / "x") << "";
    std::ofstream(drives_.Root('A') / "data2" / "X") << "";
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

    ASSERT_EQ(dos::_chdir("A:\\DATA"), 0);
    test::TempDrives exchanged({{'A'}});
    EXPECT_EQ(dos::GetCurrentDirectory(1).value(), "A:\\");
}

TEST_F(DosPath, HostPathsTakeTheDriveWithTheLongestRoot)
{
    test::TempDrives nested({{'C', "fixed"}});
    std::ofstream map(std::getenv("PARVOLIN_DRIVES"), std::ios::app);
    map << "D \"" << (nested.Root('C') / "inner").string() << "\" removable\n";
    map.close();
    fs::create_directories(nested.Root('C') / "inner" / test::Utf8("表"));
    EXPECT_EQ(dos::HostPathToDos((nested.Root('C') / "top.txt").string()).value(), "C:\\top.txt");
    EXPECT_EQ(dos::HostPathToDos((nested.Root('C') / "inner" / test::Utf8("表") / "a").string()).value(), "D:\\表\\a");
    EXPECT_EQ(dos::HostPathToDos(nested.Root('C').string() + "/x/../inner").value(), "D:\\");
    EXPECT_FALSE(dos::HostPathToDos("/elsewhere/x").has_value());
    EXPECT_FALSE(dos::HostPathToDos((nested.Root('C') / "\xF0\x9F\x98\x80").string()).has_value());
    EXPECT_FALSE(dos::HostPathToDos("relative/x").has_value());
}

TEST_F(DosPath, SymbolicLinksAreNeverDirectoriesOnTheWay)
{
    fs::create_directory_symlink(drives_.Root('A') / "DATA", drives_.Root('A') / "LINK");
    EXPECT_EQ(Resolved("A:\\LINK\\SUB\\FILE.TXT"), "(none)");
    EXPECT_EQ(dos::_chdir("A:\\LINK"), -1);
    EXPECT_EQ(Resolved("A:\\LINK"), drives_.Root('A').string() + "/LINK");
}

} // namespace
