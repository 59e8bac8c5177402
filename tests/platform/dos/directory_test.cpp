/*
 * Runs the DOS directory search and the _unlink and _rmdir services against drives that are
 * temporary host directories. Search drains one find-first/find-next sequence into a map, so the
 * tests can compare everything a pattern finds, without regard to the host's order. The fixture
 * lays out one drive A: for most tests; the protected and mounted media build drives of their own.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/mount.h>

#include "platform/dos/directory.h"
#include "platform/dos/dos_path.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// Every entry a search finds: name to attribute byte.
std::map<std::string, unsigned> Search(const char* pattern, unsigned attributes = dos::_A_SUBDIR)
{
    std::map<std::string, unsigned> found;
    dos::find_t record;
    // A nonzero result ends the loop, whether nothing matches or the directory is missing, so an
    // empty map covers both. The same record goes into each call, since the search continues from
    // it.
    for (unsigned result = dos::_dos_findfirst(pattern, attributes, &record); result == 0;
         result = dos::_dos_findnext(&record)) {
        found[record.name] = record.attrib;
    }
    return found;
}

// Holds a drive A: with one entry for each rule: a read-only file, a dot file, a name without a
// code page 932 form, and a directory link that leads out of the drive.
class DirectorySearch : public ::testing::Test {
protected:
    DirectorySearch()
    {
        drives_.Write('A', "FILE1.TXT", "12345");
        drives_.Write('A', "README", "r");
        drives_.Write('A', ".hidden", "h");
        drives_.Write('A', "RO.TXT", "r");
        fs::permissions(drives_.Root('A') / "RO.TXT", fs::perms::owner_read);
        drives_.Write('A', "SUB/FILE2.TXT", "2");
        drives_.Write('A', "表/ソ.TXT", "s");
        std::ofstream(drives_.Root('A') / "\xF0\x9F\x98\x80.txt") << "no code page 932 form";
        fs::create_directory(drives_.Outside() / "TARGET");
        std::ofstream(drives_.Outside() / "TARGET" / "KEEP.TXT") << "k";
        fs::create_directory_symlink(drives_.Outside() / "TARGET", drives_.Root('A') / "LINKDIR");
    }

    test::TempDrives drives_{{'A'}};
};

TEST_F(DirectorySearch, FindsFilesAndDirectoriesButNotHiddenOrUnnamableEntries)
{
    // The link is listed with attribute 0, not as a directory; the dot file and the emoji name are
    // absent.
    const std::map<std::string, unsigned> expected = {
        {"FILE1.TXT", 0},        {"README", 0},          {"RO.TXT", dos::_A_RDONLY},
        {"SUB", dos::_A_SUBDIR}, {"表", dos::_A_SUBDIR}, {"LINKDIR", 0},
    };
    EXPECT_EQ(Search("A:\\*.*"), expected);
    EXPECT_EQ(Search("A:*.*", 0).count("SUB"), 0u);
    EXPECT_EQ(Search("A:\\*.*", dos::_A_SUBDIR | dos::_A_HIDDEN).at(".hidden"), unsigned{dos::_A_HIDDEN});

    dos::find_t record;
    ASSERT_EQ(dos::_dos_findfirst("A:\\FILE1.TXT", dos::_A_SUBDIR, &record), 0u);
    EXPECT_EQ(record.size, 5u);
    EXPECT_NE(record.wr_date, 0u);
    EXPECT_NE(dos::_dos_findnext(&record), 0u);
}

// What operating systems keep on media for themselves is never found by a search for normal
// entries on any file system (a clearing would delete it), and shows as hidden and system.
TEST_F(DirectorySearch, EntriesThatSystemsKeepOnMediaAreHiddenSystemEntries)
{
    const char* const names[] = {"System Volume Information",
                                 "system volume information",
                                 "$RECYCLE.BIN",
                                 "$Recycle.Bin",
                                 ".Trash-1000",
                                 ".Spotlight-V100",
                                 ".fseventsd"};
    // Taken before the directories are made, so the equality below shows that they add nothing to
    // a normal search.
    const std::map<std::string, unsigned> before = Search("A:\\*.*");
    for (const char* name : names) {
        drives_.Write('A', std::string(name) + "/ENTRY", "e");
    }
    EXPECT_EQ(Search("A:\\*.*"), before);
    const std::map<std::string, unsigned> hidden = Search("A:\\*.*", dos::_A_SUBDIR | dos::_A_HIDDEN);
    const std::map<std::string, unsigned> all = Search("A:\\*.*", dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        // The hidden bit alone does not bring these entries up; the mask needs the system bit as
        // well.
        EXPECT_EQ(hidden.count(name), 0u);
        ASSERT_EQ(all.count(name), 1u);
        EXPECT_EQ(all.at(name), unsigned{dos::_A_SUBDIR | dos::_A_HIDDEN | dos::_A_SYSTEM});
    }
}

TEST_F(DirectorySearch, MatchesPatternsWithoutCaseAndListsDotEntriesInSubdirectories)
{
    const std::map<std::string, unsigned> sub = {{".", dos::_A_SUBDIR}, {"..", dos::_A_SUBDIR}, {"FILE2.TXT", 0}};
    EXPECT_EQ(Search("a:\\sub\\*.*"), sub);
    // A pattern without a backslash after the drive searches the drive's current directory, which
    // stays set until it is changed back below.
    ASSERT_EQ(dos::_chdir("A:\\SUB"), 0);
    EXPECT_EQ(Search("A:*.*"), sub);
    ASSERT_EQ(dos::_chdir("A:\\"), 0);
    EXPECT_EQ(Search("A:\\表\\*.*").count("ソ.TXT"), 1u);
    // FILE1.TXT and RO.TXT match; the emoji file also ends in .txt but has no DOS name.
    EXPECT_EQ(Search("A:\\*.txt").size(), 2u);
    EXPECT_EQ(Search("A:\\f?LE1.*").size(), 1u);
    EXPECT_EQ(Search("A:\\README.*").size(), 1u);
    EXPECT_TRUE(Search("A:\\NONE\\*.*").empty());
    EXPECT_TRUE(Search("A:\\LINKDIR\\*.*").empty());
}

TEST_F(DirectorySearch, DeletingALinkLeavesItsTargetAndReadOnlyFilesStay)
{
    // The link counts as a file: _rmdir refuses it, and _unlink removes the link itself.
    EXPECT_EQ(dos::_rmdir("A:\\LINKDIR"), -1);
    EXPECT_EQ(dos::_unlink("A:\\LINKDIR"), 0);
    // symlink_status looks at the link itself, so a link left dangling would still be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(drives_.Root('A') / "LINKDIR")));
    EXPECT_TRUE(fs::exists(drives_.Outside() / "TARGET" / "KEEP.TXT"));

    EXPECT_EQ(dos::_unlink("A:\\RO.TXT"), -1);
    EXPECT_TRUE(fs::exists(drives_.Root('A') / "RO.TXT"));
    EXPECT_EQ(dos::_unlink("A:\\SUB"), -1);
    // The directory still holds FILE2.TXT; once that is deleted, the same call succeeds.
    EXPECT_EQ(dos::_rmdir("A:\\SUB"), -1);
    EXPECT_EQ(dos::_unlink("A:\\SUB\\FILE2.TXT"), 0);
    EXPECT_EQ(dos::_rmdir("A:\\SUB"), 0);
    EXPECT_EQ(dos::_rmdir("A:\\"), -1);
    EXPECT_EQ(dos::_unlink("A:\\NONE"), -1);
}

TEST(DirectorySearchOnProtectedMedia, WriteProtectedEntriesAreReadOnlyAndStay)
{
    test::TempDrives drives({{'B', "removable", std::nullopt, true}});
    drives.Write('B', "FILE.TXT", "f");
    EXPECT_EQ(Search("B:\\*.*").at("FILE.TXT"), unsigned{dos::_A_RDONLY});
    EXPECT_EQ(dos::_unlink("B:\\FILE.TXT"), -1);
    EXPECT_TRUE(fs::exists(drives.Root('B') / "FILE.TXT"));
}

TEST(DirectorySearchAcrossMounts, NeverShowsAnotherFileSystem)
{
    test::TempDrives drives({{'A'}});
    drives.Write('A', "FILE.TXT", "f");
    fs::create_directory(drives.Root('A') / "MNT");
    if (mount("tmpfs", (drives.Root('A') / "MNT").c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Written after the mount, so it lies on the tmpfs.
    std::ofstream(drives.Root('A') / "MNT" / "OTHER.TXT") << "o";
    const auto found = Search("A:\\*.*");
    // Unmounted before the checks and before the drives are cleaned up.
    umount((drives.Root('A') / "MNT").c_str());
    EXPECT_EQ(found.count("FILE.TXT"), 1u);
    EXPECT_EQ(found.count("MNT"), 0u);
}

} // namespace
