#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/pvl_view.h"
#include "dialogs/restore_src_dlg.h"
#include "format/recovery_record.h"
#include "format/varno_record.h"
#include "tests/dostool/dosbox_run.h"
#include "tests/dostool/kvt_test_support.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

// The data media of a set with recovery media are what readers of data media know: cat of their
// pieces and the KVT.EXE on the first one, run in DOSBox over the data media alone, give the file
// back byte for byte; the recovery medium after them is of no concern to either, and neither is
// the number of recovery media every data medium's record counts. A damaged piece ends KVT.EXE's
// restore, which names the desktop program as the one that rebuilds it.

namespace {

namespace fs = std::filesystem;
using kvt_test::ReadWholeFile;

std::string Medium(int number)
{
    return "DISK0" + std::to_string(number);
}

TEST(RecoverySet, CatAndTheDosToolRestoreTheDataMediaOfASetWithRecoveryMedia)
{
    const std::string source = kvt_test::TestBytes(2'000'000, 17);
    const test::TempDrives drives{{'C', "fixed"}, {'A', "removable stack", 737'280}};
    drives.Write('C', "DATA.BIN", source);
    drives.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=1\nRecovery_Media=1\n");
    // The program carries the tool it installs on medium 1, as this test's executable does.
    fs::copy_file("/proc/self/exe", drives.Root('C') / "PARVOLIN.EXE");
    {
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.OpenFile("C:\\DATA.BIN");
        h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
        h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
        for (int i = 0; i < 4; ++i) {
            h.user.Click(ui::IDOK).In("コピーするディスクのセット");
        }
        h.View().OnCopy();
        ASSERT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    }
    const fs::path stack = drives.Root('A');
    ASSERT_TRUE(fs::exists(stack / Medium(4) / recovery::kRecordFileName));
    ASSERT_FALSE(fs::exists(stack / Medium(4) / "VARNO.$$$"));

    std::string joined;
    for (int i = 1; i <= 3; ++i) {
        joined += ReadWholeFile(stack / Medium(i) / "DATA.BIN");
        const std::string record = ReadWholeFile(stack / Medium(i) / "VARNO.$$$");
        ASSERT_EQ(record.size(), 80u);
        EXPECT_EQ(varno::RecoveryCountOf(
                      varno::ReadWord(reinterpret_cast<const unsigned char*>(record.data()), varno::kFileSizeHigh)),
                  1)
            << "data medium " << i;
    }
    EXPECT_TRUE(joined == source) << "cat of the data pieces";

    const kvt_test::TemporaryDirectory work;
    const kvt_test::DosboxRunner dosbox(work.path(), stack / Medium(1) / "KVT.EXE");
    if (dosbox.Dosbox().empty()) {
        GTEST_SKIP() << "dosbox is not installed, so the DOS build cannot be run";
    }
    std::vector<std::string> mounts;
    for (const auto& [letter, number] : {std::pair{'a', 1}, std::pair{'b', 2}, std::pair{'e', 3}}) {
        mounts.push_back(std::string("mount ") + letter + " \"" + (stack / Medium(number)).string() + "\"");
    }
    const kvt_test::DosboxResult result = dosbox.Run(mounts, "d:\\", " b e ");
    EXPECT_EQ(result.status, 0) << result.console;
    EXPECT_TRUE(ReadWholeFile(dosbox.Destination() / "DATA.BIN") == source);

    std::string piece = ReadWholeFile(stack / Medium(2) / "DATA.BIN");
    piece[piece.size() / 2] ^= 0x10;
    kvt_test::WriteWholeFile(stack / Medium(2) / "DATA.BIN", piece);
    fs::remove(dosbox.Destination() / "DATA.BIN");
    const kvt_test::DosboxResult damaged = dosbox.Run(mounts, "d:\\", " b e ");
    EXPECT_EQ(damaged.status, 1) << damaged.console;
    EXPECT_NE(damaged.console.find("このセットには回復用ディスクがあります。パソコンの Parvolin で作り直せます。"),
              std::string::npos)
        << damaged.console;
}

// A full group of full floppies: 34 data media of 1.44 MB (each piece takes all but VARNO.$$$'s
// cluster) make groups of 33 and 1, and each group's recovery disk fits a floppy of the same size,
// its record taking one cluster as VARNO.$$$ does. The desktop restore then rebuilds a damaged disk
// of the full group on the one drive: the stack holds the group's recovery disk where the copy
// wrote it both when it is asked for at once, for the lost piece's length, and for the rebuild.
TEST(RecoverySet, AFullGroupOfFloppiesGetsItsRecoveryDiskOnAFloppyAndADamagedDiskIsRebuilt)
{
    constexpr std::uint64_t kFloppy = 1'457'664;
    constexpr std::size_t kPiece = kFloppy - 512;
    const std::string source = kvt_test::TestBytes(33 * kPiece + 1000, 19);
    const test::TempDrives drives{{'C', "fixed"}, {'A', "removable stack", kFloppy}};
    drives.Write('C', "DATA.BIN", source);
    drives.Write('C', "PARVOLIN.INI", "[Copy]\nRestore_Copy=0\nRecovery_Media=1\n");
    fs::create_directories(drives.Root('C') / "OUT");
    {
        test::AppHarness h("C:\\PARVOLIN.EXE");
        h.user.OpenFile("C:\\DATA.BIN");
        h.user.Click(ui::IDOK).In("ｺﾋﾟｰ先の指定");
        h.user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK).Expecting("実行していいですか？");
        for (int i = 0; i < 34 + 2; ++i) {
            h.user.Click(ui::IDOK).In("コピーするディスクのセット");
        }
        h.View().OnCopy();
        ASSERT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    }
    const fs::path stack = drives.Root('A');
    EXPECT_EQ(fs::file_size(stack / "DISK33" / "DATA.BIN"), kPiece);
    EXPECT_EQ(fs::file_size(stack / "DISK34" / "DATA.BIN"), 1000u);
    for (const char* medium : {"DISK35", "DISK36"}) {
        EXPECT_TRUE(fs::exists(stack / medium / recovery::kRecordFileName)) << medium;
    }
    EXPECT_EQ(fs::file_size(stack / "DISK35" / recovery::kPieceFileName), kPiece);
    EXPECT_EQ(fs::file_size(stack / "DISK35" / recovery::kRecordFileName), 504u);
    EXPECT_FALSE(fs::exists(stack / "DISK37"));

    std::string piece = ReadWholeFile(stack / "DISK05" / "DATA.BIN");
    piece[12345] ^= 0x01;
    kvt_test::WriteWholeFile(stack / "DISK05" / "DATA.BIN", piece);
    test::AppHarness h("C:\\PARVOLIN.EXE");
    h.user.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-a-]").In("復元もとの指定");
    h.user.Click(ui::IDOK).In("復元もとの指定");
    h.user.ChooseDirectory("C:\\OUT");
    const auto prompt = [&h] { h.user.Click(ui::IDOK).In("復元メディアのセット"); };
    for (int disk = 1; disk <= 34; ++disk) {
        prompt();
        if (disk == 5) {
            h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("5枚目のﾃﾞｨｽｸのﾃﾞｰﾀが読めません。");
            prompt();
        }
    }
    prompt();
    h.user.AnswerMessage(ui::MB_YESNO, ui::IDNO).Expecting("5枚目のﾃﾞｨｽｸを作り直しました。");
    h.View().OnRestore();
    EXPECT_TRUE(h.user.Finished()) << "left: " << h.user.Next()->Describe();
    EXPECT_TRUE(ReadWholeFile(drives.Root('C') / "OUT" / "DATA.BIN") == source);
}

} // namespace
