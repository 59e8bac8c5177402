#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <utime.h>

#include "app/pvl_view.h"
#include "dialogs/disk_set_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "platform/dos/dos_time.h"
#include "tests/dostool/dosbox_run.h"
#include "tests/dostool/kvt_test_support.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

// A set written by the desktop program, read back by everything that reads sets: the pieces
// joined with cat, the native KVT, the DOS KVT.EXE that the copy put on medium 1 (run in DOSBox),
// and the desktop program's own restore. Each must give the file back byte for byte.

namespace {

namespace fs = std::filesystem;
using kvt_test::ReadWholeFile;

// Three media of 24 KiB take a file of 50,000 bytes with KVT.EXE on the first.
constexpr std::uint64_t kMediumBytes = 24 * 1024;
constexpr std::size_t kFileBytes = 50'000;
const std::uint16_t kSourceDate = (44 << 9) | (6 << 5) | 1;
const std::uint16_t kSourceTime = (9 << 11) | (30 << 5) | 10;

class DesktopSet : public ::testing::Test {
protected:
    explicit DesktopSet(std::string name = "DATA.BIN") : name_(std::move(name))
    {
        drives_.Write('C', "DATA/" + name_, source_);
        drives_.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=1\n");
        const std::time_t stamp = dos::UnixFromDosDateTime(kSourceDate, kSourceTime);
        const utimbuf times{stamp, stamp};
        utime((drives_.Root('C') / "DATA" / name_).c_str(), &times);
        // This test program carries KVT.EXE as PARVOLIN.EXE does, so the copy installs it from here.
        fs::copy_file("/proc/self/exe", drives_.Root('C') / "PARVOLIN.EXE");
        fs::create_directories(drives_.Root('D') / "OUT");
        WriteSet();
    }

    // The copy of the file in C:\DATA onto A:, B: and E:, as a user clicks it.
    void WriteSet()
    {
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.OpenFile("C:\\DATA\\" + name_);
        h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
        h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
        if (name_.size() > 12) {
            // A name that is no 8.3 name: the copy says which name DOS's KVT.EXE will restore.
            h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("として復元されます。");
        }
        h.user.Click(ui::IDOK).In("コピーするディスクのセット");
        for (const char* entry : {"[-b-]", "[-e-]"}) {
            h.user.Select(CDiskSetDlg::IDC_DRIVE, entry).In("コピーするディスクのセット");
            h.user.Click(ui::IDOK).In("コピーするディスクのセット");
        }
        h.View().OnCopy();
        ASSERT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    }

    // KVT built for this host, run in medium 1's directory, restores the set into D:\OUT.
    void RestoreWithTheNativeTool() const
    {
        const fs::path keys = drives_.Outside() / "keys";
        kvt_test::WriteWholeFile(keys, " b e ");
        const int status =
            kvt_test::RunProgram({KVT_NATIVE_EXE, "D:\\OUT"}, drives_.Root('A'),
                                 {std::string("PARVOLIN_DRIVES=") + std::getenv("PARVOLIN_DRIVES"), "LC_ALL=C.UTF-8"},
                                 keys, drives_.Outside() / "console");
        EXPECT_EQ(status, 0) << ReadWholeFile(drives_.Outside() / "console");
        ExpectRestored(drives_.Root('D') / "OUT" / name_);
        struct stat status_ {};
        ASSERT_EQ(stat((drives_.Root('D') / "OUT" / name_).c_str(), &status_), 0);
        EXPECT_EQ(dos::DosDateTimeFromUnix(status_.st_mtime).date, kSourceDate);
        EXPECT_EQ(dos::DosDateTimeFromUnix(status_.st_mtime).time, kSourceTime);
    }

    // The desktop program's restore of the set into D:\OUT, as a user clicks it.
    void RestoreWithTheDesktopProgram() const
    {
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.Click(ui::IDOK).In("復元もとの指定");
        h.user.ChooseDirectory("D:\\OUT");
        h.user.Click(ui::IDOK).In("復元メディアのセット");
        for (const char* entry : {"[-b-]", "[-e-]"}) {
            h.user.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, entry).In("復元メディアのセット");
            h.user.Click(ui::IDOK).In("復元メディアのセット");
        }
        h.View().OnRestore();
        EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
        ExpectRestored(drives_.Root('D') / "OUT" / name_);
    }

    void ExpectRestored(const fs::path& file) const
    {
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(ReadWholeFile(file), source_);
    }

    std::string Pieces() const
    {
        return drives_.Read('A', name_) + drives_.Read('B', name_) + drives_.Read('E', name_);
    }

    const std::string name_;
    const std::string source_ = kvt_test::TestBytes(kFileBytes, 7);
    test::TempDrives drives_{{'C', "fixed"},
                             {'D', "fixed"},
                             {'A', "removable", kMediumBytes},
                             {'B', "removable", kMediumBytes},
                             {'E', "removable", kMediumBytes}};
};

TEST_F(DesktopSet, ThePiecesJoinedAreTheFile)
{
    EXPECT_FALSE(drives_.Read('E', name_).empty());
    EXPECT_EQ(Pieces(), source_);
    EXPECT_TRUE(fs::exists(drives_.Root('A') / "KVT.EXE"));
    EXPECT_FALSE(fs::exists(drives_.Root('B') / "KVT.EXE"));
}

TEST_F(DesktopSet, TheNativeToolRestoresItWithTheDateAndTime)
{
    RestoreWithTheNativeTool();
}

TEST_F(DesktopSet, TheDosToolFromMediumOneRestoresItInDosbox)
{
    const kvt_test::TemporaryDirectory work;
    const kvt_test::DosboxRunner dosbox(work.path(), drives_.Root('A') / "KVT.EXE");
    if (dosbox.Dosbox().empty()) {
        GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
    }
    const kvt_test::DosboxResult result =
        dosbox.Run({"mount a \"" + drives_.Root('A').string() + "\"", "mount b \"" + drives_.Root('B').string() + "\"",
                    "mount e \"" + drives_.Root('E').string() + "\""},
                   "d:\\", " b e   ");
    EXPECT_EQ(result.status, 0) << result.console;
    ExpectRestored(dosbox.Destination() / "DATA.BIN");
}

TEST_F(DesktopSet, TheDesktopRestoreGivesItBack)
{
    RestoreWithTheDesktopProgram();
}

// A reader that ignores the record's last ten bytes (as every reader of sets without the set's own
// facts does) sees the set this copy wrote as a set of that older form: with the bytes cleared,
// the records hold just the older fields and every restorer gives the file back.
TEST_F(DesktopSet, ReadersThatIgnoreTheLastTenBytesStillRestoreIt)
{
    for (char letter : {'A', 'B', 'E'}) {
        std::string record = drives_.Read(letter, "VARNO.$$$");
        ASSERT_EQ(record.size(), 80u);
        EXPECT_NE(record.substr(70), std::string(10, '\0'));
        record.replace(70, 10, std::string(10, '\0'));
        drives_.Write(letter, "VARNO.$$$", record);
    }
    RestoreWithTheNativeTool();
    std::filesystem::remove(drives_.Root('D') / "OUT" / name_);
    RestoreWithTheDesktopProgram();
}

// A bare name of the record's full 60 bytes, with no zero byte behind it in the record.
class SetOfAFullLengthName : public DesktopSet {
protected:
    SetOfAFullLengthName() : DesktopSet(std::string(56, 'N') + ".BIN") {}
};

TEST_F(SetOfAFullLengthName, TheNativeToolRestoresIt)
{
    RestoreWithTheNativeTool();
}

TEST_F(SetOfAFullLengthName, TheDesktopRestoreGivesItBack)
{
    RestoreWithTheDesktopProgram();
}

} // namespace
