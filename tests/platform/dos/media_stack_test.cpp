#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos/disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/fat_image.h"
#include "platform/dos/file_io.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/medium_lock.h"
#include "tests/support/dos_file.h"
#include "tests/support/host_file.h"
#include "tests/support/locking_process.h"
#include "tests/support/temp_drives.h"

// Drives that exchange their own media (folders of a stack, floppy images), and virtual floppies
// that count space as the real ones do: what fits on one fits on a real FAT12 floppy of its size.

namespace {

namespace fs = std::filesystem;
using test::WriteDosFile;

// Runs a shell command of the test's own (mtools, fsck.fat), quietly; its exit status.
int Shell(const std::string& command)
{
    return std::system(("MTOOLS_SKIP_CHECK=1 " + command + " >/dev/null 2>&1").c_str());
}

std::string ReadDosFile(const char* path)
{
    const dos::HFILE file = dos::_lopen(path, dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return "<missing>";
    }
    std::string bytes(4096, '\0');
    bytes.resize(static_cast<std::size_t>(dos::_lread(file, bytes.data(), 4096)));
    dos::_lclose(file);
    return bytes;
}

TEST(MediaStack, DriveMapLinesNameStacksAndImages)
{
    std::string error;
    const auto drives = dos::ParseDriveMap(
        "A /m/a removable stack 737280\n"
        "B /m/b images\n"
        "E /m/e images 368640 readonly\n"
        "F /m/f fixed stack\n",
        error);
    ASSERT_TRUE(drives.has_value()) << error;
    EXPECT_EQ((*drives)[0].media, dos::MediaKind::Stack);
    EXPECT_EQ((*drives)[0].mediaRoot, "/m/a");
    EXPECT_EQ((*drives)[0].capacity, 737'280u);
    EXPECT_EQ((*drives)[1].media, dos::MediaKind::Images);
    EXPECT_EQ((*drives)[1].type, dos::DriveType::Removable);
    EXPECT_EQ((*drives)[1].capacity, dos::kVirtualFloppyBytes);
    EXPECT_EQ((*drives)[2].capacity, 368'640u);
    EXPECT_TRUE((*drives)[2].writeProtected);
    EXPECT_EQ((*drives)[3].media, dos::MediaKind::Stack);
    EXPECT_FALSE((*drives)[3].capacity.has_value());

    for (const char* line :
         {"A /x images 1000000", "A /x images stack", "A /x removable 100 stack", "A /x removable stack stack"}) {
        EXPECT_FALSE(dos::ParseDriveMap(line, error).has_value()) << line;
        EXPECT_NE(error.find("line 1:"), std::string::npos) << line << ": " << error;
    }
}

TEST(MediaStack, EachMediumNumberIsAFolderOfItsOwnThatStaysAsWritten)
{
    const test::TempDrives drives({{'A', "removable stack", 737'280}, {'D', "fixed"}});

    WriteDosFile("A:\\ONE.DAT", "disk one");
    ASSERT_TRUE(dos::InsertMedium('a', 2));
    EXPECT_EQ(ReadDosFile("A:\\ONE.DAT"), "<missing>");
    WriteDosFile("A:\\TWO.DAT", "disk two");
    // An ordinary drive is exchanged by hand: nothing happens to it.
    EXPECT_TRUE(dos::InsertMedium('D', 5));

    EXPECT_EQ(test::ReadHostFile(drives.Root('A') / "DISK01" / "ONE.DAT"), "disk one");
    EXPECT_EQ(test::ReadHostFile(drives.Root('A') / "DISK02" / "TWO.DAT"), "disk two");
    ASSERT_TRUE(dos::InsertMedium('A', 1));
    EXPECT_EQ(ReadDosFile("A:\\ONE.DAT"), "disk one");
    // Each medium has the drive's capacity, a 720 KB floppy's 713 clusters of 1,024 bytes.
    dos::diskfree_t space;
    ASSERT_EQ(dos::_dos_getdiskfree(1, &space), 0u);
    EXPECT_EQ(space.total_clusters, 713u);
    EXPECT_EQ(space.sectors_per_cluster * space.bytes_per_sector, 1024u);
    EXPECT_EQ(space.avail_clusters, 712u);
}

// A stack's media are listed by number, from DISK01 past DISK99 to the hundreds a floppy set takes;
// folders of other names are none of its media.
TEST(MediaStack, TheMediaOnAStackAreEveryFolderOfAMediumsName)
{
    const test::TempDrives drives({{'A', "removable stack"}});
    for (const char* name :
         {"DISK01", "DISK09", "DISK99", "DISK100", "DISK737", "DISK1", "DISK001", "DISKAB", "DISK100X", "DISK0100"}) {
        fs::create_directories(drives.Root('A') / name);
    }
    EXPECT_EQ(dos::MediaOnStack('a'), (std::vector<int>{1, 9, 99, 100, 737}));
}

TEST(MediaStack, AMediumWhoseFolderCannotBeMadeIsRefused)
{
    const test::TempDrives drives({{'A', "removable stack"}});
    std::ofstream(drives.Root('A') / "DISK03") << "a file where the folder would be";

    EXPECT_TRUE(dos::InsertMedium('A', 2));
    EXPECT_FALSE(dos::InsertMedium('A', 3));
    EXPECT_EQ(dos::_lcreat("A:\\X.DAT", 0), dos::HFILE_ERROR);
}

TEST(MediaStack, ImagesAreWholeFloppyImagesAfterEveryClose)
{
    if (Shell("command -v mformat") != 0 || Shell("command -v fsck.fat || test -x /usr/sbin/fsck.fat") != 0) {
        GTEST_SKIP() << "mtools or fsck.fat are not installed";
    }
    const test::TempDrives drives({{'A', "images", 737'280}});
    const fs::path first = drives.Root('A') / "DISK01.IMG";

    WriteDosFile("A:\\ONE.DAT", "disk one");
    ASSERT_TRUE(fs::exists(first));
    EXPECT_EQ(fs::file_size(first), 737'280u);
    EXPECT_EQ(Shell("PATH=$PATH:/usr/sbin fsck.fat -n " + first.string()), 0);
    EXPECT_EQ(Shell("mtype -i " + first.string() + " ::ONE.DAT | grep -qx 'disk one'"), 0);
    // What a read-back of the medium reads: the file as the image holds it.
    ASSERT_EQ(dos::ImageOfMedium('A'), first.string());
    EXPECT_TRUE(dos::ReadImageFile(dos::ImageOfMedium('A'), "ONE.DAT", (drives.Base() / "back.dat").string()));
    EXPECT_EQ(test::ReadHostFile(drives.Base() / "back.dat"), "disk one");
    EXPECT_EQ(dos::ImageOfMedium('B'), "");

    ASSERT_TRUE(dos::InsertMedium('A', 2));
    EXPECT_EQ(ReadDosFile("A:\\ONE.DAT"), "<missing>");
    WriteDosFile("A:\\long name.dat", "disk two");
    const fs::path second = drives.Root('A') / "DISK02.IMG";
    EXPECT_EQ(Shell("PATH=$PATH:/usr/sbin fsck.fat -n " + second.string()), 0);
    EXPECT_EQ(Shell("mdir -i " + second.string() + " :: | grep -q 'LONGNA~1 DAT'"), 0);

    ASSERT_TRUE(dos::InsertMedium('A', 1));
    EXPECT_EQ(ReadDosFile("A:\\ONE.DAT"), "disk one");
    // An image made elsewhere is read as it is.
    ASSERT_EQ(Shell("mformat -C -f 720 -i " + (drives.Root('A') / "DISK03.IMG").string() + " :: && echo made > " +
                    (drives.Base() / "made.txt").string() + " && mcopy -i " +
                    (drives.Root('A') / "DISK03.IMG").string() + " " + (drives.Base() / "made.txt").string() +
                    " ::MADE.TXT"),
              0);
    ASSERT_TRUE(dos::InsertMedium('A', 3));
    EXPECT_EQ(ReadDosFile("A:\\MADE.TXT"), "made\n");
}

// An image in the drive's directory that is no FAT12 image of the drive's floppy is the user's own
// file: the drive refuses it as its medium, and it stays byte for byte as it was.
TEST(MediaStack, AnImageOfAnotherKindIsRefusedAndLeftAsItIs)
{
    if (Shell("command -v mformat") != 0 || Shell("test -x /usr/sbin/mkfs.fat || command -v mkfs.fat") != 0) {
        GTEST_SKIP() << "mtools or mkfs.fat are not installed";
    }
    struct Case {
        const char* name;
        std::string make; // the shell command that makes the image, its path appended
    };
    const Case cases[] = {
        {"a 16 MiB FAT16 image", "PATH=$PATH:/usr/sbin mkfs.fat -F 16 -C %s 16384"},
        {"a 720 KB floppy image on a 1.44 MB drive", "mformat -C -f 720 -i %s ::"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test::TempDrives drives({{'A', "images"}});
        const fs::path image = drives.Root('A') / "DISK01.IMG";
        std::string command = c.make;
        command.replace(command.find("%s"), 2, image.string());
        ASSERT_EQ(Shell(command + " && echo mine > " + (drives.Base() / "MINE.TXT").string() + " && mcopy -i " +
                        image.string() + " " + (drives.Base() / "MINE.TXT").string() + " ::MINE.TXT"),
                  0);
        const std::string before = test::ReadHostFile(image);

        EXPECT_FALSE(dos::InsertMedium('A', 1));
        EXPECT_EQ(dos::_lcreat("A:\\VARNO.$$$", 0), dos::HFILE_ERROR);
        EXPECT_FALSE(dos::InsertMedium('A', 1));
        EXPECT_TRUE(test::ReadHostFile(image) == before);
        EXPECT_EQ(std::distance(fs::directory_iterator(drives.Root('A')), fs::directory_iterator()), 1);
        // The next medium is the drive's own, and the user's image stays out of it.
        ASSERT_TRUE(dos::InsertMedium('A', 2));
        WriteDosFile("A:\\TWO.DAT", "disk two");
        EXPECT_TRUE(test::ReadHostFile(image) == before);
    }
}

// Each run shows an images drive's medium through a working folder of its own: what keeps two runs
// apart is the drive's directory, which holds the images they would both rewrite, whichever process
// or letter they reach it through.
TEST(MediaStack, TwoRunsOnOneImagesDriveAreKeptApart)
{
    if (Shell("command -v mformat") != 0) {
        GTEST_SKIP() << "mtools are not installed";
    }
    const test::TempDrives drives({{'F', "images"}, {'G', "images", std::nullopt, false, "drive-F"}, {'A'}});
    // The other run's working folder is its own, made in its own process, and goes with the drives.
    fs::create_directory(drives.Base() / "run");
    setenv("XDG_RUNTIME_DIR", (drives.Base() / "run").c_str(), 1);
    {
        const test::LockingProcess otherRun("F:\\");
        dos::MediumLock lock;
        EXPECT_EQ(lock.Take("F:\\"), dos::LockResult::Busy);
        EXPECT_EQ(lock.Take("A:\\"), dos::LockResult::Locked);
    }
    unsetenv("XDG_RUNTIME_DIR");
    dos::MediumLock first;
    ASSERT_EQ(first.Take("F:\\"), dos::LockResult::Locked);
    dos::MediumLock second;
    EXPECT_EQ(second.Take("G:\\"), dos::LockResult::Busy);
    first.Release();
    EXPECT_EQ(second.Take("G:\\"), dos::LockResult::Locked);
}

// Fills a virtual floppy as a copy fills a medium (a record, the tool on disk 1, the piece until a
// write falls short), then copies its files one by one onto a fresh real FAT12 image of its size.
TEST(MediaStack, WhatFillsAVirtualFloppyFitsOnARealOne)
{
    if (Shell("command -v mformat") != 0) {
        GTEST_SKIP() << "mtools are not installed";
    }
    struct Floppy {
        std::uint64_t capacity;
        const char* mformatSize;
        std::uint64_t freeBytes; // of a fresh real floppy, as mdir counts them
    };
    for (const Floppy floppy : {Floppy{1'457'664, "1440", 1'457'664}, Floppy{737'280, "720", 730'112},
                                Floppy{1'228'800, "1200", 1'213'952}, Floppy{368'640, "360", 362'496}}) {
        const test::TempDrives drives({{'A', "removable", floppy.capacity}});
        dos::diskfree_t space;
        ASSERT_EQ(dos::_dos_getdiskfree(1, &space), 0u);
        EXPECT_EQ(space.total_clusters * space.sectors_per_cluster * space.bytes_per_sector, floppy.freeBytes)
            << floppy.capacity;
        WriteDosFile("A:\\VARNO.$$$", std::string(80, 'v'));
        WriteDosFile("A:\\KVT.EXE", std::string(5'123, 'k'));
        const dos::HFILE piece = dos::_lcreat("A:\\DATA.BIN", 0);
        const std::string block(8192, 'p');
        while (dos::_lwrite(piece, block.data(), 8192) == 8192) {
        }
        ASSERT_EQ(dos::_lclose(piece), 0);

        const fs::path image = drives.Base() / "real.img";
        ASSERT_EQ(Shell(std::string("mformat -C -f ") + floppy.mformatSize + " -i " + image.string() + " ::"), 0);
        for (const char* name : {"VARNO.$$$", "KVT.EXE", "DATA.BIN"}) {
            EXPECT_EQ(Shell("mcopy -i " + image.string() + " '" + (drives.Root('A') / name).string() + "' ::"), 0)
                << name << " does not fit on a real floppy of " << floppy.capacity << " bytes";
        }
        EXPECT_GT(fs::file_size(drives.Root('A') / "DATA.BIN"), floppy.freeBytes - 16'384) << floppy.capacity;
    }
}

TEST(MediaStack, AFloppysRootHoldsNoMoreEntriesThanARealOne)
{
    const test::TempDrives drives({{'A', "removable", 368'640}});
    for (int i = 0; i < 112; ++i) {
        const std::string name = "A:\\F" + std::to_string(i) + ".DAT";
        WriteDosFile(name.c_str(), "x");
    }
    EXPECT_EQ(dos::_lcreat("A:\\ONEMORE.DAT", 0), dos::HFILE_ERROR);

    const test::TempDrives longNames({{'A', "removable", 368'640}});
    // Each of these names takes three entries: two of its long name and its alias.
    for (int i = 0; i < 37; ++i) {
        const std::string name = "A:\\a long name number " + std::to_string(i + 10);
        WriteDosFile(name.c_str(), "x");
    }
    EXPECT_EQ(dos::_lcreat("A:\\a long name number 99", 0), dos::HFILE_ERROR);
    WriteDosFile("A:\\LAST.DAT", "x");
}

} // namespace
