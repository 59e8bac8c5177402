/*
 * Shows the restore's source drive dialog and its directory chooser on temporary drives. Both are
 * modal: DoModal returns only when the dialog has ended, so the user's steps are queued before it
 * and the choice is read from the dialog's members after it. PARVOLIN.INI, which holds the saved
 * drive, is written before the harness starts. The global DiskNumber selects between the source
 * question and the prompt for a numbered medium, so it is set before the dialog is shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "dialogs/restore_dir_dlg.h"
#include "dialogs/restore_src_dlg.h"
#include "program/program_values.h"
#include "tests/support/app_harness.h"
#include "tests/support/temp_drives.h"

namespace {

TEST(RestoreSourceDialog, PreselectsTheSavedDriveOrTheFirstRemovableOne)
{
    struct Case {
        const char* name;
        std::initializer_list<test::DriveSpec> drives;
        std::optional<std::string> saved;
        // The entry preselected; empty: none.
        std::string preselected;
    };
    // The saved letter counts in either case and may name a fixed drive. A saved drive missing
    // from the list leaves nothing selected: with q saved, the removable A: is not taken instead.
    const Case cases[] = {
        {"no setting, removable A and B", {{'A'}, {'B'}, {'C', "fixed"}}, std::nullopt, "[-a-]"},
        {"no setting, only B removable", {{'B'}, {'C', "fixed"}}, std::nullopt, "[-b-]"},
        {"saved b", {{'A'}, {'B'}, {'C', "fixed"}}, "b", "[-b-]"},
        {"saved B", {{'A'}, {'B'}, {'C', "fixed"}}, "B", "[-b-]"},
        {"saved c, a fixed drive", {{'A'}, {'C', "fixed"}}, "c", "[-c-]"},
        {"saved drive not in the list", {{'A'}, {'C', "fixed"}}, "q", ""},
        {"no removable drive at all", {{'C', "fixed"}, {'D', "fixed"}}, std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDrives drives(c.drives);
        if (c.saved) {
            drives.Write('C', "PARVOLIN.INI", "[Rest]\nSourceDrive=" + *c.saved + "\n");
        }
        test::AppHarness h("C:\\PARVOLIN.EXE");
        // DiskNumber is global and would otherwise keep the number an earlier test left.
        DiskNumber = 0;
        CRestoreSrcDlg dialog;
        // This click serves both branches: it ends the dialog, or with nothing selected it brings
        // up the message answered below.
        h.user.Click(ui::IDOK);
        if (c.preselected.empty()) {
            // OK without a drive is refused; the dialog stays until the user picks one or cancels.
            h.user.AnswerMessage(ui::MB_OK, ui::IDOK).Expecting("ﾄﾞﾗｲﾌﾞを指定して下さい。");
            h.user.Click(ui::IDCANCEL).In("復元もとの指定");
            EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
            EXPECT_EQ(dialog.m_strDrive, "");
        } else {
            EXPECT_EQ(dialog.DoModal(), ui::IDOK);
            EXPECT_EQ(dialog.m_strDrive, c.preselected);
        }
        EXPECT_TRUE(h.user.Finished());
    }
}

TEST(RestoreSourceDialog, ShowsTheMediumPromptForAMediumAndPreselectsAfreshEachTime)
{
    test::TempDrives drives({{'A'}, {'B'}, {'C', "fixed"}});
    drives.Write('C', "PARVOLIN.INI", "[Rest]\nSourceDrive=a\n");
    test::AppHarness h("C:\\PARVOLIN.EXE");
    // One object serves all three showings, so anything carried over from one to the next would be
    // seen.
    CRestoreSrcDlg dialog;

    DiskNumber = 0;
    // The pick differs from the saved a, so the result tells a choice by the user from the
    // preselection.
    h.user.Select(CRestoreSrcDlg::IDC_DRIVE_LIST, "[-b-]").In("復元もとの指定");
    h.user.Click(ui::IDOK);
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    EXPECT_EQ(dialog.m_strDrive, "[-b-]");
    EXPECT_FALSE(h.Shown("caption \"復元もとの指定\" \"復元メディアのセット\""));

    DiskNumber = 2;
    // No drive is selected this time, so m_strDrive shows what the dialog preselected by itself.
    h.user.Click(ui::IDOK).In("復元メディアのセット");
    ASSERT_EQ(dialog.DoModal(), ui::IDOK);
    // The pick of the first showing is gone: the saved drive is preselected again.
    EXPECT_EQ(dialog.m_strDrive, "[-a-]");
    EXPECT_TRUE(h.Shown("caption \"復元もとの指定\" \"復元メディアのセット\""));
    EXPECT_TRUE(h.Shown("text \"復元メディアのセット\" -1 \"2枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。\""));

    h.user.Click(ui::IDCANCEL).In("復元メディアのセット");
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    EXPECT_TRUE(h.user.Finished());
}

TEST(RestoreDirectoryDialog, CutsTheChosenNameOffAndKeepsOnlyARootsBackslash)
{
    struct Case {
        const char* chosen;
        const char* directory;
    };
    // The fixed name is cut off the chosen path: D:\DATA\zelq.dmy gives D:\DATA, without the
    // backslash. D:\zelq.dmy keeps its backslash, since D: alone means the drive's current
    // directory. A cut that looked at single bytes would split the last character of the fourth
    // case.
    const Case cases[] = {
        {"D:\\", "D:\\"},
        {"D:\\DATA\\OLD", "D:\\DATA\\OLD"},
        {"D:\\DATA", "D:\\DATA"},
        // The second byte of "表" is the byte of a backslash.
        {"D:\\表", "D:\\表"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        test::TempDrives drives({{'C', "fixed"}, {'D', "fixed"}});
        test::AppHarness h("C:\\PARVOLIN.EXE");
        CRestoreDirDlg dialog(&h.View(), {});
        h.user.ChooseDirectory(c.chosen).Expecting("復元先ディレクトリ");
        ASSERT_EQ(dialog.DoModal(), ui::IDOK);
        EXPECT_STREQ(dialog.m_szFileName, c.directory);
        // The chooser was handed the fixed name, which the result no longer holds.
        EXPECT_NE(h.screen.Transcript().back().find("\"zelq.dmy\" -> "), std::string::npos);
    }
}

TEST(RestoreDirectoryDialog, CancelGivesCancel)
{
    test::TempDrives drives({{'C', "fixed"}});
    test::AppHarness h("C:\\PARVOLIN.EXE");
    CRestoreDirDlg dialog(&h.View(), {});
    h.user.CancelFileDialog(script::Step::Kind::Directory);
    EXPECT_EQ(dialog.DoModal(), ui::IDCANCEL);
    // After a cancel the member still holds the fixed name, so a caller must check DoModal's
    // result before using it as a directory.
    EXPECT_STREQ(dialog.m_szFileName, "zelq.dmy");
}

} // namespace
