/*
 * Checks how FillDriveCombo fills a dialog's drive list and how SelectDriveEntry moves its
 * selection. The dialog is opened with Create instead of DoModal, so the test can call both
 * functions and read the list directly between the calls.
 */
#include <gtest/gtest.h>

#include "dialogs/drive_list.h"
#include "platform/ui/dialog.h"
#include "platform/ui/services.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

namespace {

constexpr int kCopyDestTemplate = 103;
constexpr int kDriveList = 107;

std::vector<std::string> Entries(const ui::CWnd& dialog)
{
    std::vector<std::string> entries;
    for (int i = 0; i < ui::ComboBoxGetCount(dialog.GetSafeHwnd(), kDriveList); ++i) {
        entries.push_back(ui::ComboBoxGetLBText(dialog.GetSafeHwnd(), kDriveList, i).value());
    }
    return entries;
}

TEST(DriveList, ListsEveryDriveAndPreselectsByLetter)
{
    // The drives are given out of order, while the list is expected in the order of the letters.
    test::TempDrives drives({{'C', "fixed"}, {'A'}, {'B'}});
    test::AppHarness h("C:\\PARVOLIN.EXE");
    ui::CDialog dialog(kCopyDestTemplate);
    ASSERT_TRUE(dialog.Create(kCopyDestTemplate));

    FillDriveCombo(dialog, kDriveList);
    EXPECT_EQ(Entries(dialog), (std::vector<std::string>{"[-a-]", "[-b-]", "[-c-]"}));
    // Filling selects nothing; a preselection takes a separate call of SelectDriveEntry
    // afterwards.
    EXPECT_EQ(ui::ComboBoxGetCurSel(dialog.GetSafeHwnd(), kDriveList), ui::CB_ERR);

    SelectDriveEntry(dialog, kDriveList, 'B');
    EXPECT_EQ(ui::ComboBoxGetCurSel(dialog.GetSafeHwnd(), kDriveList), 1);
    // A letter no entry carries, the terminator of an empty value among them, changes nothing.
    for (const char letter : {'E', '\0', 'b'}) {
        SelectDriveEntry(dialog, kDriveList, letter);
        EXPECT_EQ(ui::ComboBoxGetCurSel(dialog.GetSafeHwnd(), kDriveList), 1) << letter;
    }
    // A last valid letter shows that the list still reacts after the ones it ignored.
    SelectDriveEntry(dialog, kDriveList, 'C');
    EXPECT_EQ(ui::ComboBoxGetCurSel(dialog.GetSafeHwnd(), kDriveList), 2);
    dialog.DestroyWindow();
}

TEST(DriveList, AListThatCannotBeFilledIsReportedAndTheDialogGoesOn)
{
    test::TempDrives drives({{'C', "fixed"}});
    test::AppHarness h("C:\\PARVOLIN.EXE");
    ui::CDialog dialog(kCopyDestTemplate);
    ASSERT_TRUE(dialog.Create(kCopyDestTemplate));
    h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞの設定ができませんでした。");
    // Control number 999 makes the filling fail. The failure is told to the user in a box, and the
    // dialog's window must still exist afterwards.
    FillDriveCombo(dialog, 999);
    EXPECT_TRUE(h.user.Finished());
    EXPECT_TRUE(ui::IsWindow(dialog.GetSafeHwnd()));
    dialog.DestroyWindow();
}

} // namespace
