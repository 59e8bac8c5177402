/*
 * Checks the reading and writing of INI settings through DOS paths, on temporary drives that stand
 * for drive letters. Most tests lay down a file byte by byte, call the two profile functions, then
 * compare the value read or the raw bytes left on the drive. They cover how names match, what a
 * write may change, how long values are cut, which places refuse a write, and when a file already
 * read is opened again.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/profile/profile.h"
#include "tests/support/open_counter.h"
#include "tests/support/temp_drives.h"

namespace {

namespace fs = std::filesystem;

// Reads one value with "default" as the fallback, so that a missing key can be told from an empty
// value. The size passed is 255, which with the closing null leaves room for 254 bytes of value.
// The returned length must count just the bytes copied, without the null.
std::string Read(const char* section, const char* key, const char* path = "A:\\PARVOLIN.INI")
{
    char value[256];
    const int length = profile::GetPrivateProfileString(section, key, "default", value, 255, path);
    EXPECT_EQ(length, static_cast<int>(std::strlen(value)));
    return value;
}

TEST(Profile, MissingFileSectionOrKeyGivesTheDefault)
{
    test::TempDrives drives({{'A'}});
    EXPECT_EQ(Read("Copy", "DestDrive"), "default");
    drives.Write('A', "PARVOLIN.INI", "[Rest]\nSourceDrive=b\n");
    // The key exists, but in [Rest]: a key is looked for in the named section only.
    EXPECT_EQ(Read("Copy", "SourceDrive"), "default");
    EXPECT_EQ(Read("Rest", "DestDrive"), "default");
    EXPECT_EQ(Read("Rest", "SourceDrive"), "b");
    // No drive Q was set up; a path on it reads like a missing file.
    EXPECT_EQ(Read("Rest", "SourceDrive", "Q:\\PARVOLIN.INI"), "default");
}

TEST(Profile, MatchesNamesWithoutCaseAndTrimsBlanks)
{
    test::TempDrives drives({{'A'}});
    // The first match wins, for keys and for sections: Delete_File gives 1x and not second, and
    // Key is not found for Copy because only the later [COPY] has it. Blanks around names and
    // values go. A pair of quotes is removed and keeps the blank inside it, so Quoted gives a
    // blank and 1; a single quote stays part of the value.
    drives.Write('A', "PARVOLIN.INI",
                 "; settings\r\n"
                 "[ copy ]\r\n"
                 "  delete_file =  1x  \r\n"
                 "Empty=\r\n"
                 "Quoted = \" 1\" \r\n"
                 "Half=\"1\r\n"
                 "Delete_File=second\r\n"
                 "[Other]\r\n"
                 "Key=other\r\n"
                 "[COPY]\r\n"
                 "Key=later section of the same name\r\n");
    EXPECT_EQ(Read("Copy", "Delete_File"), "1x");
    EXPECT_EQ(Read("COPY", "EMPTY"), "");
    EXPECT_EQ(Read("Copy", "Quoted"), " 1");
    EXPECT_EQ(Read("Copy", "Half"), "\"1");
    EXPECT_EQ(Read("copy", "Key"), "default");
    EXPECT_EQ(Read("other", "key"), "other");
}

TEST(Profile, AWriteKeepsEveryOtherLineByteForByte)
{
    test::TempDrives drives({{'A'}});
    // The last line has no line end on purpose: the writes below change that line and then add a
    // section behind it.
    const std::string original =
        "; hand-written comment\r\n"
        "[Copy]\r\n"
        "Delete_File = 0\r\n"
        "unrelated line without equals\r\n"
        "\r\n"
        "[Rest]\r\n"
        "SourceDrive=a";
    drives.Write('A', "PARVOLIN.INI", original);
    ASSERT_NE(profile::WritePrivateProfileString("copy", "DELETE_FILE", "1", "A:\\PARVOLIN.INI"), 0);
    ASSERT_NE(profile::WritePrivateProfileString("Copy", "DestDrive", "b", "A:\\PARVOLIN.INI"), 0);
    ASSERT_NE(profile::WritePrivateProfileString("Rest", "SourceDrive", "c", "A:\\PARVOLIN.INI"), 0);
    ASSERT_NE(profile::WritePrivateProfileString("New", "Key", "v", "A:\\PARVOLIN.INI"), 0);
    // A changed line is written anew with the caller's spelling and no blanks around the equals
    // sign. A new key goes behind the last line of its section that is not blank, so DestDrive
    // stands before the empty line. A new section goes to the end, and the added lines take the
    // file's own CR LF ends.
    EXPECT_EQ(drives.Read('A', "PARVOLIN.INI"),
              "; hand-written comment\r\n"
              "[Copy]\r\n"
              "DELETE_FILE=1\r\n"
              "unrelated line without equals\r\n"
              "DestDrive=b\r\n"
              "\r\n"
              "[Rest]\r\n"
              "SourceDrive=c\r\n"
              "[New]\r\n"
              "Key=v\r\n");
    EXPECT_EQ(Read("Copy", "Delete_File"), "1");
    // A key given the value it reads already leaves the file as it is, the very same file.
    const fs::path settings = drives.Root('A') / "PARVOLIN.INI";
    // Leaves the access time alone and sets the modification time back 86,400 seconds, one day, so
    // that any rewrite would show as a newer time.
    const timespec yesterday[2] = {{0, UTIME_OMIT}, {time(nullptr) - 86'400, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, settings.c_str(), yesterday, 0), 0);
    // Counts as a success though nothing is written; the different case of the names does not make
    // it a change.
    ASSERT_NE(profile::WritePrivateProfileString("COPY", "delete_file", "1", "A:\\PARVOLIN.INI"), 0);
    ASSERT_NE(profile::WritePrivateProfileString("Rest", "SourceDrive", "c", "A:\\PARVOLIN.INI"), 0);
    struct stat status {};
    ASSERT_EQ(stat(settings.c_str(), &status), 0);
    EXPECT_EQ(status.st_mtime, yesterday[1].tv_sec);

    // A file that ends in a carriage return without its line feed: the value reads the same before
    // and after a write adds a section behind it.
    drives.Write('A', "CR.INI", "[Other]\nDriv=eC\r");
    char value[16] = {};
    profile::GetPrivateProfileString("Other", "Driv", "", value, sizeof value, "A:\\CR.INI");
    EXPECT_STREQ(value, "eC");
    // The new section comes behind a line without a line feed. Were it joined to that line, Driv
    // would no longer read as eC.
    ASSERT_NE(profile::WritePrivateProfileString("Settings", "Drive", "B", "A:\\CR.INI"), 0);
    profile::GetPrivateProfileString("Other", "Driv", "", value, sizeof value, "A:\\CR.INI");
    EXPECT_STREQ(value, "eC");

    // A missing file is created, with plain line feeds as it has no line ends to follow. It is the
    // third file on the drive, beside PARVOLIN.INI and CR.INI, which the count below relies on.
    ASSERT_NE(profile::WritePrivateProfileString("Copy", "Restore_Copy", "0", "A:\\FRESH.INI"), 0);
    EXPECT_EQ(drives.Read('A', "FRESH.INI"), "[Copy]\nRestore_Copy=0\n");
    // No temporary file is left beside the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(drives.Root('A')), fs::directory_iterator()), 3);
}

TEST(Profile, LongValuesAreCutToTheBufferNeverInsideACharacter)
{
    test::TempDrives drives({{'A'}});
    const std::string value(300, 'v');
    ASSERT_NE(profile::WritePrivateProfileString("Copy", "Long", value.c_str(), "A:\\PARVOLIN.INI"), 0);
    EXPECT_EQ(Read("Copy", "Long"), value.substr(0, 254));

    // The kanji takes more than one byte, and after 253 bytes only one of the 254 is left: the
    // character is dropped whole instead of being split.
    const std::string kanji = std::string(253, 'v') + "表";
    ASSERT_NE(profile::WritePrivateProfileString("Copy", "Kanji", kanji.c_str(), "A:\\PARVOLIN.INI"), 0);
    EXPECT_EQ(Read("Copy", "Kanji"), std::string(253, 'v'));
}

TEST(Profile, AnUnwritablePlaceReturnsZeroAndKeepsTheOldFile)
{
    // Drive A refuses the writes of the profile functions, though the test can still lay files on
    // it; B is an ordinary drive.
    test::TempDrives drives({{'A', "removable", std::nullopt, true}, {'B'}});
    drives.Write('A', "PARVOLIN.INI", "[Copy]\nDelete_File=1\n");
    EXPECT_EQ(profile::WritePrivateProfileString("Copy", "Delete_File", "0", "A:\\PARVOLIN.INI"), 0);
    EXPECT_EQ(drives.Read('A', "PARVOLIN.INI"), "[Copy]\nDelete_File=1\n");
    EXPECT_EQ(profile::WritePrivateProfileString("Copy", "Delete_File", "0", "A:\\NEW.INI"), 0);
    // A failed write must not leave an empty or partial new file behind.
    EXPECT_FALSE(fs::exists(drives.Root('A') / "NEW.INI"));

    // A read-only settings file on a writable medium is kept too.
    drives.Write('B', "PARVOLIN.INI", "[Copy]\nDelete_File=1\n");
    // On POSIX, replacing a file by a rename asks for write permission on the folder, not on the
    // file, so the file's own mode has to be respected for this write to fail.
    fs::permissions(drives.Root('B') / "PARVOLIN.INI", fs::perms::owner_read);
    EXPECT_EQ(profile::WritePrivateProfileString("Copy", "Delete_File", "0", "B:\\PARVOLIN.INI"), 0);
    EXPECT_EQ(Read("Copy", "Delete_File", "B:\\PARVOLIN.INI"), "1");
    // A missing folder is not created for the sake of the settings; the write fails.
    EXPECT_EQ(profile::WritePrivateProfileString("Copy", "Delete_File", "0", "B:\\NODIR\\PARVOLIN.INI"), 0);
}

// Makes a FIFO, a directory or a device at path; false when this host does not let it be made.
bool MakeSpecialFile(const fs::path& path, char kind)
{
    switch (kind) {
    case 'p':
        return mkfifo(path.c_str(), 0644) == 0;
    case 'd':
        return fs::create_directory(path);
    default:
        // The zero device: a read of it never ends.
        return mknod(path.c_str(), S_IFCHR | 0644, makedev(1, 5)) == 0;
    }
}

TEST(Profile, AFifoADirectoryOrADeviceInPlaceOfTheFileIsAFileThatCannotBeRead)
{
    for (const char kind : {'p', 'd', 'c'}) {
        test::TempDrives drives({{'A'}});
        const fs::path file = drives.Root('A') / "PARVOLIN.INI";
        // Making a device node usually needs privileges, so a host that refuses leaves the row out
        // instead of failing the test.
        if (!MakeSpecialFile(file, kind)) {
            std::printf("cannot make a special file of kind %c here; row left out\n", kind);
            continue;
        }
        // Kept to compare after the write: a write that replaced the entry with a regular file
        // would change its type.
        const fs::file_type type = fs::symlink_status(file).type();
        // A plain open of a FIFO for reading waits for a writer, and there is none here, so the
        // test also shows that the read comes back at all.
        EXPECT_EQ(Read("Copy", "Delete_File"), "default") << kind;
        EXPECT_EQ(profile::WritePrivateProfileString("Copy", "Delete_File", "0", "A:\\PARVOLIN.INI"), 0) << kind;
        EXPECT_EQ(fs::symlink_status(file).type(), type) << kind;
    }
}

TEST(Profile, ALargeFileIsReadOnceForManyKeysAndAgainWhenItChanges)
{
    test::TempDrives drives({{'A'}});
    std::string content = "[Copy]\n";
    // The filler stands ahead of the keys asked for, so that finding them means going through
    // 20,000 lines.
    for (int i = 0; i < 20'000; ++i) {
        content += "Filler" + std::to_string(i) + "=some value\n";
    }
    drives.Write('A', "PARVOLIN.INI", content + "Delete_File=1\nDelete_SubDir=0\n[Rest]\nSourceDrive=a\n");
    // A file changed in the clock tick of its read is read again at its next use: let the tick pass.
    usleep(50'000);
    // Made after the file is written, so that the test's own open is not counted.
    test::OpenCounter counter(drives.Root('A') / "PARVOLIN.INI");
    for (int round = 0; round < 5; ++round) {
        EXPECT_EQ(Read("Copy", "Delete_File"), "1");
        EXPECT_EQ(Read("Copy", "Delete_SubDir"), "0");
        EXPECT_EQ(Read("Copy", "Restore_Copy"), "default");
        EXPECT_EQ(Read("Rest", "SourceDrive"), "a");
    }
    // Five rounds of four reads, twenty in all, share one open, and so does the key that is not in
    // the file.
    EXPECT_EQ(counter.Opens(), 1);

    // A hand edit of the same size, in place, is seen at the next read.
    drives.Write('A', "PARVOLIN.INI", content + "Delete_File=0\nDelete_SubDir=1\n[Rest]\nSourceDrive=b\n");
    // The edit swaps 1 and 0 and turns a into b, so the size is unchanged and cannot be what gives
    // the change away.
    EXPECT_EQ(Read("Copy", "Delete_File"), "0");
    EXPECT_EQ(Read("Rest", "SourceDrive"), "b");
    // So is the program's own write.
    ASSERT_NE(profile::WritePrivateProfileString("Rest", "SourceDrive", "c", "A:\\PARVOLIN.INI"), 0);
    EXPECT_EQ(Read("Rest", "SourceDrive"), "c");
    // The value edited by hand survives the program's write, which therefore started from the
    // current content and not from the first read.
    EXPECT_EQ(Read("Copy", "Delete_File"), "0");
}

} // namespace
