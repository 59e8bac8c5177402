/*
 * Checks how the program reads and writes its settings file, using temporary drives and a scripted
 * user. The fixture points the global SettingsPath at an INI file on a temporary C drive, and its
 * helpers reach the same file from the host side, so reading and writing can each be checked
 * against raw text. The two tests outside the fixture build their own drives, because they need no
 * removable drive at all or a write-protected one.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string_view>

#include "program/program_paths.h"
#include "settings/settings.h"
#include "tests/support/script_session.h"
#include "tests/support/temp_drives.h"

namespace {

class Settings : public ::testing::Test {
protected:
    Settings()
    {
        std::filesystem::create_directory(drives_.Root('C') / "TOOLS");
        // SettingsPath is a global buffer that outlives a test, so it is set anew for each one;
        // the DOS path names the same file that WriteFile and ReadFile reach on the host.
        std::strcpy(SettingsPath, "C:\\TOOLS\\PARVOLIN.INI");
    }

    void WriteFile(const std::string& content) { drives_.Write('C', "TOOLS/PARVOLIN.INI", content); }
    std::string ReadFile() const { return drives_.Read('C', "TOOLS/PARVOLIN.INI"); }

    // Both members are built before the constructor's body runs, which already needs the C drive's
    // root; the session is destroyed before the drives are.
    test::TempDrives drives_{{'A'}, {'B'}, {'C', "fixed"}};
    test::ScriptSession session_;
};

TEST_F(Settings, WithNoFileTheOptionsHaveTheirDefaultsAndAWriteCreatesTheFile)
{
    const CopyOptions options = ReadCopyOptions();
    EXPECT_EQ(options.deleteFile, 1);
    EXPECT_EQ(options.deleteSubDir, 1);
    EXPECT_EQ(options.restoreCopy, 0);
    EXPECT_EQ(options.deleteCheck, 1);
    char value[256];
    ReadSetting(kSectionCopy, kKeyDestDrive, kNoSavedDrive, value);
    EXPECT_EQ(ResolveSavedDrive(value), 'A');

    WriteCopyOptions({1, 0, 1, 1});
    EXPECT_EQ(ReadFile(), "[Copy]\nDelete_File=1\nDelete_SubDir=0\nDelete_Check=1\nRestore_Copy=1\n");
    const CopyOptions reread = ReadCopyOptions();
    EXPECT_EQ(reread.deleteSubDir, 0);
    EXPECT_EQ(reread.restoreCopy, 1);
    EXPECT_TRUE(session_.Messages().empty());
}

TEST_F(Settings, TheFourOptionsAreWrittenInOneReplacementOfTheFile)
{
    // Every replacement of the settings file renames a flushed temporary onto it. The temporary's
    // side of each rename is watched too: inotify merges identical events that follow each other.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, (drives_.Root('C') / "TOOLS").c_str(), IN_MOVED_FROM | IN_MOVED_TO), 0);
    // Drains the queue, so each call counts the renames since the call before; the non-blocking
    // read ends the loop with -1 once nothing waits.
    const auto replacements = [watch] {
        int count = 0;
        alignas(inotify_event) char events[4096];
        for (ssize_t got; (got = read(watch, events, sizeof events)) > 0;) {
            for (char* at = events; at < events + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                count += (event->mask & IN_MOVED_TO) != 0 && std::string_view(event->name) == "PARVOLIN.INI" ? 1 : 0;
                // Events vary in length: a fixed header, then len bytes of padded name, so a fixed
                // step would land inside an event.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    };
    WriteCopyOptions({1, 0, 1, 1});
    EXPECT_EQ(replacements(), 1);
    // Two options changed, two as they were: still one replacement, and none when nothing changes.
    WriteCopyOptions({0, 0, 1, 0});
    EXPECT_EQ(replacements(), 1);
    WriteCopyOptions({0, 0, 1, 0});
    EXPECT_EQ(replacements(), 0);
    // The initialisers run deleteFile, deleteSubDir, restoreCopy, deleteCheck, but the file puts
    // Delete_Check before Restore_Copy; {0, 0, 1, 0} therefore ends as Delete_Check=0 and
    // Restore_Copy=1.
    EXPECT_EQ(ReadFile(), "[Copy]\nDelete_File=0\nDelete_SubDir=0\nDelete_Check=0\nRestore_Copy=1\n");
    close(watch);
}

TEST_F(Settings, AnOptionIsOnExactlyWhenItsValueBeginsWithOne)
{
    struct Case {
        const char* stored;
        int option;
    } const cases[] = {
        {"1", 1}, {"1x", 1}, {"0", 0}, {"yes", 0}, {"true", 0}, {"2", 0}, {"\" 1\"", 0}, {"", 0},
    };
    for (const Case& c : cases) {
        WriteFile(std::string("[Copy]\nDelete_File=") + c.stored + "\n");
        EXPECT_EQ(ReadCopyOptions().deleteFile, c.option) << c.stored;
    }
    // Only an option that equals 1 is written as "1".
    WriteCopyOptions({2, 1, 0, 1});
    EXPECT_EQ(ReadCopyOptions().deleteFile, 0);
}

// The number of recovery media reads as 0 from a file of before (and from a value out of range);
// the file gets its key once a number other than 0 is chosen, and keeps it from then on.
TEST_F(Settings, RecoveryMediaReadAsANumberUpToNineAndAreWrittenOnceChosen)
{
    struct Case {
        const char* stored;
        int count;
    } const cases[] = {
        {"", 0},
        {"Recovery_Media=3\n", 3},
        {"Recovery_Media=9\n", 9},
        {"Recovery_Media=10\n", 0},
        {"Recovery_Media=-1\n", 0},
        {"Recovery_Media=two\n", 0},
        {"recovery_media = 2\n", 2},
    };
    for (const Case& c : cases) {
        WriteFile(std::string("[Copy]\nDelete_File=1\n") + c.stored);
        EXPECT_EQ(ReadCopyOptions().recoveryMedia, c.count) << c.stored;
    }
    // Starts again from no file: a count of 0 leaves the key out, 4 adds it, and a later 0 is
    // stored as Recovery_Media=0 instead of removing the key.
    std::filesystem::remove(drives_.Root('C') / "TOOLS" / "PARVOLIN.INI");
    WriteCopyOptions({1, 0, 1, 1, 0});
    EXPECT_EQ(ReadFile(), "[Copy]\nDelete_File=1\nDelete_SubDir=0\nDelete_Check=1\nRestore_Copy=1\n");
    EXPECT_TRUE(StoreCopyOptions({1, 0, 1, 1, 4}));
    EXPECT_EQ(ReadFile(), "[Copy]\nDelete_File=1\nDelete_SubDir=0\nDelete_Check=1\nRestore_Copy=1\nRecovery_Media=4\n");
    EXPECT_TRUE(StoreCopyOptions({1, 0, 1, 1, 0}));
    EXPECT_EQ(ReadCopyOptions().recoveryMedia, 0);
    EXPECT_NE(ReadFile().find("Recovery_Media=0\n"), std::string::npos);
}

TEST_F(Settings, SavedDrivesResolveToTheDriveToPreselect)
{
    struct Case {
        const char* value;
        char letter;
    } const cases[] = {
        {"99", 'A'}, {"099", 'A'}, {" 99", 'A'}, {"\t+99", 'A'}, {"99x", 'A'}, {"c", 'C'},
        {"C", 'C'},  {"c:", 'C'},  {"b", 'B'},   {"", 0},        {"-99", '-'},
    };
    // A value that reads as the number 99, even after blanks, zeros or a plus sign or with text
    // behind it, stands for no saved drive and gives A. Otherwise the first character decides, in
    // upper case, so "-99" gives '-' and an empty value 0.
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveSavedDrive(c.value), c.letter) << '"' << c.value << '"';
    }
    WriteSetting(kSectionCopy, kKeyDestDrive, "b");
    char value[256];
    ReadSetting(kSectionCopy, kKeyDestDrive, kNoSavedDrive, value);
    EXPECT_EQ(ResolveSavedDrive(value), 'B');
}

TEST(SettingsWithoutRemovableDrives, NoSavedDriveResolvesToNone)
{
    test::TempDrives drives({{'C', "fixed"}, {'D', "fixed"}});
    EXPECT_EQ(ResolveSavedDrive("99"), 0);
}

TEST(SettingsOnAProtectedDrive, EveryFailedWriteShowsItsOwnBoxAndTheCallerGoesOn)
{
    test::TempDrives drives({{'A', "removable", std::nullopt, true}});
    // This helper gets past the drive's write protection; the program's own writes below do not.
    drives.Write('A', "PARVOLIN.INI", "[Copy]\nDelete_File=0\n");
    std::strcpy(SettingsPath, "A:\\PARVOLIN.INI");
    test::ScriptSession session;
    // Four options are written and each failure brings up its own box, so the script needs four
    // answers.
    for (int i = 0; i < 4; ++i) {
        session.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("INIファイル書き込みエラーです。");
    }
    WriteCopyOptions({1, 1, 1, 1});
    EXPECT_TRUE(session.user.Finished());
    const std::string box = "message 0x00 \"INI_IO\" \"INIファイル書き込みエラーです。\" -> 1";
    EXPECT_EQ(session.Messages(), std::vector<std::string>(4, box));
    // The file still holds what it held.
    EXPECT_EQ(ReadCopyOptions().deleteFile, 0);
    // Restore_Copy has no key in the file, so the default 0 comes back and not the 1 that was to
    // be written.
    EXPECT_EQ(ReadCopyOptions().restoreCopy, 0);
}

} // namespace
