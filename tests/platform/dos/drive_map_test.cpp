/*
 * Checks how drive letters are bound to host directories: the parsing of the map's text, the
 * lookups through the file that PARVOLIN_DRIVES names, and the drives offered when that variable
 * is unset. TempDrives leaves its own map file in the variable, and several tests append to that
 * file or rewrite it to see when a change is noticed. Others mount a tmpfs or make special files,
 * and skip what the host does not permit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/file_io.h"
#include "platform/dos/places.h"
#include "tests/support/open_counter.h"
#include "tests/support/temp_drives.h"

namespace {

// The lines come in the order B, A, C and the result is sorted by letter. A lower-case letter with
// a colon is accepted, quotes let a path hold spaces, and a trailing slash is dropped except from
// the root itself.
TEST(DriveMap, ParsesLettersTypesCapacitiesAndTabs)
{
    std::string error;
    const auto drives = dos::ParseDriveMap(
        "# media\n"
        "b: /media/two removable 1457664 readonly\n"
        "\n"
        "A \"/home/me/my stick/\" removable\n"
        "C / fixed\n",
        error);
    ASSERT_TRUE(drives.has_value()) << error;
    ASSERT_EQ(drives->size(), 3u);
    EXPECT_EQ((*drives)[0].letter, 'A');
    EXPECT_EQ((*drives)[0].hostRoot, "/home/me/my stick");
    EXPECT_FALSE((*drives)[0].capacity.has_value());
    EXPECT_EQ((*drives)[1].letter, 'B');
    EXPECT_EQ((*drives)[1].capacity, 1457664u);
    EXPECT_TRUE((*drives)[1].writeProtected);
    EXPECT_EQ((*drives)[2].hostRoot, "/");
    EXPECT_EQ((*drives)[2].type, dos::DriveType::Fixed);
}

TEST(DriveMap, ParsesTheFaultsThatMakeADriveFail)
{
    std::string error;
    const auto drives = dos::ParseDriveMap(
        "A /a removable 1457664 readonly fail-read-after=100000 fail-flush\n"
        "B /b fixed fail-write-after=0 fail-close corrupt-read-at=7\n"
        "C /c fixed\n"
        "D /d removable fail-close-after=81\n",
        error);
    ASSERT_TRUE(drives.has_value()) << error;
    const dos::DriveFaults& a = (*drives)[0].faults;
    EXPECT_EQ((*drives)[0].capacity, 1457664u);
    EXPECT_TRUE((*drives)[0].writeProtected);
    EXPECT_EQ(a.failReadAfter, 100000u);
    EXPECT_FALSE(a.failWriteAfter.has_value());
    EXPECT_TRUE(a.failFlush);
    EXPECT_FALSE(a.failCloseAfter.has_value());
    const dos::DriveFaults& b = (*drives)[1].faults;
    EXPECT_EQ(b.failWriteAfter, 0u);
    // A plain fail-close reads back as a close limit of 0, so it fails from the first byte on.
    EXPECT_EQ(b.failCloseAfter, 0u);
    EXPECT_EQ(b.corruptReadAt, 7u);
    const dos::DriveFaults& c = (*drives)[2].faults;
    // A line without fault words leaves each fault unset, and the faults of the lines before it do
    // not carry over.
    EXPECT_FALSE(c.failReadAfter || c.failWriteAfter || c.failFlush || c.failCloseAfter || c.corruptReadAt);
    EXPECT_EQ((*drives)[3].faults.failCloseAfter, 81u);
}

TEST(DriveMap, RefusesMalformedLinesNamingThem)
{
    struct Case {
        const char* text;
        const char* line;
    } const cases[] = {
        {"A /x floppy", "line 2:"},
        {"1 /x removable", "line 2:"},
        {"AB /x removable", "line 2:"},
        {"A relative removable", "line 2:"},
        {"A /x removable 12k", "line 2:"},
        {"A /x removable 100 200", "line 2:"},
        {"A /x", "line 2:"},
        {"A \"/x removable", "line 2:"},
        {"A /x removable\nA /y fixed", "line 3:"},
        {"A /x removable fail-read-after=", "line 2:"},
        {"A /x removable fail-read-after=1k", "line 2:"},
        {"A /x removable fail-flush fail-flush", "line 2:"},
        {"A /x removable fail-close=1", "line 2:"},
        {"A /x removable corrupt-read-at=1 corrupt-read-at=2", "line 2:"},
        {"A /x removable fail-slowly", "line 2:"},
        {"A /x removable fail-flush 1457664", "line 2:"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(dos::ParseDriveMap(std::string("# first\n") + c.text, error).has_value()) << c.text;
        EXPECT_NE(error.find(c.line), std::string::npos) << c.text << ": " << error;
    }
}

TEST(DriveMap, EnvironmentMapIsReadAtEachUse)
{
    test::TempDrives drives({{'A'}, {'D', "fixed"}});
    // Drive numbers start at 0 for A here: 2 stands for a removable drive, 3 for a fixed one and 0
    // for a letter without a drive.
    EXPECT_EQ(dos::GetDriveType(0), 2u);
    EXPECT_EQ(dos::GetDriveType(2), 0u);
    EXPECT_EQ(dos::GetDriveType(3), 3u);
    EXPECT_EQ(dos::FindDrive('a')->hostRoot, drives.Root('A').string());
    {
        // The inner map takes the place of the outer one while it lives, so A is gone and C
        // appears without any call to reload.
        test::TempDrives other({{'C', "fixed"}});
        EXPECT_FALSE(dos::FindDrive('A').has_value());
        EXPECT_EQ(dos::GetDriveType(2), 3u);
    }
}

// The reason for a map without drives is reported once a process: each row runs in a process of
// its own, the test program started again for it.
TEST(DriveMap, AFifoADirectoryOrADeviceAsTheMapIsAMapThatCannotBeRead)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char kind : {'p', 'd', 'c'}) {
        test::TempDrives drives({{'A'}});
        const std::filesystem::path map = drives.Base() / "special.map";
        // Opening a fifo that has no writer would block, so a reader that opened whatever the path
        // names would hang on the first row. Making the device usually needs privileges, and the
        // row is left out when it fails.
        const bool made = kind == 'p'   ? mkfifo(map.c_str(), 0644) == 0
                          : kind == 'd' ? std::filesystem::create_directory(map)
                                        : mknod(map.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
        if (!made) {
            std::printf("cannot make a special file of kind %c here; row left out\n", kind);
            continue;
        }
        setenv("PARVOLIN_DRIVES", map.c_str(), 1);
        // The child process reports through its exit code whether the map came out empty, and the
        // pattern is matched against what it wrote to standard error.
        EXPECT_EXIT(
            {
                const bool none = dos::CurrentDrives().empty() && !dos::FindDrive('A');
                std::exit(none ? 0 : 1);
            },
            testing::ExitedWithCode(0), "drive map .*special.map: cannot be read")
            << kind;
    }
}

TEST(DriveMap, TheMapIsReadAgainOnlyWhenItChanged)
{
    test::TempDrives drives({{'A'}, {'C', "fixed"}});
    drives.Write('A', "DIR/FILE.TXT", "x");
    const std::filesystem::path map = std::getenv("PARVOLIN_DRIVES");
    // A file changed in the clock tick of its read is read again at its next use: let the tick pass.
    usleep(50'000);
    // This lookup loads the map before the counter starts, so the loop below should cause no open
    // at all.
    ASSERT_TRUE(dos::FindDrive('A').has_value());
    test::OpenCounter counter(map);
    for (int i = 0; i < 100; ++i) {
        // Both directions, DOS path to host and host path to DOS, consult the map on each call.
        ASSERT_TRUE(dos::ResolvePath("A:\\DIR\\FILE.TXT").has_value());
        ASSERT_TRUE(dos::HostPathToDos(drives.Root('C').string()).has_value());
    }
    EXPECT_EQ(counter.Opens(), 0);

    // A drive added to the map is there at the next use.
    std::ofstream(map, std::ios::app) << "D \"" << drives.Root('A').string() << "\" removable\n";
    // Reading the counter also starts it afresh: this call throws away the open made by the append
    // above, so the next count holds the lookup's own.
    counter.Opens();
    EXPECT_EQ(dos::FindDrive('D')->hostRoot, drives.Root('A').string());
    EXPECT_EQ(counter.Opens(), 1);
}

TEST(DriveMap, ARunTakesTheMapAsItFirstReadItAndTheNextRunSeesItsChanges)
{
    test::TempDrives drives({{'A'}, {'C', "fixed"}});
    const std::filesystem::path map = std::getenv("PARVOLIN_DRIVES");
    // Held in an optional so that the run can be ended by reset in the middle of the test.
    std::optional<dos::DriveMapKeptForRun> run;
    run.emplace();
    // The first lookup within the run is what fixes the map, so it has to come before the append.
    ASSERT_TRUE(dos::FindDrive('A').has_value());
    std::ofstream(map, std::ios::app) << "D \"" << drives.Root('A').string() << "\" removable\n";
    // The run's letters keep their meaning: its resolutions do not look at the file again.
    EXPECT_FALSE(dos::FindDrive('D').has_value());
    EXPECT_TRUE(dos::ResolvePath("A:\\").has_value());
    run.reset();
    EXPECT_EQ(dos::FindDrive('D')->hostRoot, drives.Root('A').string());
}

TEST(DriveMap, TheMountTableShowsEveryMountAndUnmountAtTheNextLook)
{
    test::TempDrives drives({{'A'}});
    const std::string point = drives.Root('A').string();
    // Asks for the mount table anew on each call; a table kept from an earlier call would fail one
    // of the three looks.
    const auto listed = [&point] {
        const std::vector<dos::MountEntry> table = dos::MountTable();
        return std::any_of(table.begin(), table.end(), [&](const dos::MountEntry& m) { return m.mountPoint == point; });
    };
    EXPECT_FALSE(listed());
    if (mount("parvolin-test", point.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // The answer is kept and the tmpfs unmounted first, so a failed check cannot leave it mounted.
    const bool whileMounted = listed();
    umount(point.c_str());
    EXPECT_TRUE(whileMounted);
    EXPECT_FALSE(listed());
}

// However the line spells a directory that is a symbolic link, the drive is the link's target: it
// can be written, what it holds lands in the target, and it is the same place as the target's drive.
TEST(DriveMap, ADirectoryThatIsASymbolicLinkIsItsTargetWhateverTheSpelling)
{
    test::TempDrives drives({{'A'}, {'C', "fixed"}});
    // Made canonical because the temporary directory may itself be reached through a link, while
    // hostRoot is compared as a fully resolved path.
    const std::filesystem::path target = std::filesystem::canonical(drives.Root('A'));
    const std::filesystem::path link = drives.Base() / "link";
    std::filesystem::create_directory_symlink(target, link);
    const std::filesystem::path map = std::getenv("PARVOLIN_DRIVES");
    // The map's first text is kept so that each round writes it back with just one B line, instead
    // of adding a second B, which the parser refuses.
    const std::string original = [&] {
        std::ifstream in(map);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    for (const char* spelling : {"", "/", "/."}) {
        std::ofstream(map) << original << "B \"" << link.string() << spelling << "\" removable\n";
        // The map is read again when its size or time changes; the spellings differ in size.
        const std::optional<dos::Drive> drive = dos::FindDrive('B');
        ASSERT_TRUE(drive.has_value()) << spelling;
        EXPECT_EQ(drive->hostRoot, target.string()) << spelling;
        const dos::HFILE file = dos::_lcreat("B:\\VIA-LINK.BIN", 0);
        EXPECT_NE(file, dos::HFILE_ERROR) << spelling;
        EXPECT_EQ(dos::_lclose(file), 0) << spelling;
        EXPECT_TRUE(std::filesystem::is_regular_file(target / "VIA-LINK.BIN")) << spelling;
        // The file was made through B and is named through A, so this holds only if both letters
        // are known to be one place.
        EXPECT_TRUE(dos::DriveRootHolds('B', "A:\\VIA-LINK.BIN")) << spelling;
        // Removed so that the next spelling has to create the file again and cannot pass on the
        // last round's.
        std::filesystem::remove(target / "VIA-LINK.BIN");
    }
}

TEST(DriveMap, MachineDrivesHaveTheRootAsCAndRemovableMediaFromA)
{
    unsetenv("PARVOLIN_DRIVES");
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "parvolin-machine-test";
    // Sends the virtual floppies to a temporary directory, so the test does not put any into the
    // user's own data directory.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    const std::vector<dos::Drive> drives = dos::CurrentDrives();
    unsetenv("XDG_DATA_HOME");
    ASSERT_FALSE(drives.empty());
    const auto c = std::find_if(drives.begin(), drives.end(), [](const dos::Drive& d) { return d.letter == 'C'; });
    ASSERT_NE(c, drives.end());
    EXPECT_EQ(c->hostRoot, "/");
    EXPECT_EQ(c->type, dos::DriveType::Fixed);
    const auto a = std::find_if(drives.begin(), drives.end(), [](const dos::Drive& d) { return d.letter == 'A'; });
    ASSERT_NE(a, drives.end());
    EXPECT_EQ(a->type, dos::DriveType::Removable);
    // A capacity on A tells the virtual floppy from a real mounted medium, for which the checks
    // below would not hold.
    if (a->capacity) {
        // No removable medium is mounted: two stacks of virtual floppies stand in, holding disk 1.
        EXPECT_EQ(*a->capacity, dos::kVirtualFloppyBytes);
        EXPECT_EQ(a->media, dos::MediaKind::Stack);
        // mediaRoot is the whole stack and hostRoot the one disk in the drive, a directory inside
        // it.
        EXPECT_EQ(a->mediaRoot, (data / "parvolin" / "floppy-a").string());
        EXPECT_EQ(a->hostRoot, (data / "parvolin" / "floppy-a" / "DISK01").string());
        EXPECT_TRUE(std::filesystem::is_directory(a->hostRoot));
        // The two floppy stacks and C.
        EXPECT_EQ(drives.size(), 3u);
    }
    std::filesystem::remove_all(data);
}

} // namespace
