/*
 * Drives the processing and deleting dialogs through creation, cancelling and re-creation, with a
 * scripted user in place of a real one. A step is queued before the window exists and takes effect
 * during a pump step; the loop under test learns of it only by looking at the dialog's window
 * handle. The dialog objects belong to the main view and outlive their windows, so one object can
 * be created again. With a view, cancelling ends in a message to the view, whose handler destroys
 * the window of the dialog concerned.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dialogs/deleting_dlg.h"
#include "dialogs/processing_dlg.h"
#include "dialogs/progress_messages.h"
#include "dialogs/pump.h"
#include "platform/ui/services.h"
#include "tests/support/app_harness.h"

namespace {

// An operation's loop as the copy and the restore run it: a unit of work, the pump step, and the
// cancel test (the dialog is missing or has no window). The number of units done.
int RunUntilCancelled(const ui::CDialog* dialog, int limit)
{
    int units = 0;
    // The handle is tested before each unit, so a cancel stops the loop before the next one. The
    // limit ends a loop whose cancel never arrives; the count is then 100, not the expected
    // figure.
    while (dialog != nullptr && dialog->GetSafeHwnd() != ui::kNoWindow && units < limit) {
        ++units;
        // The unit is counted before the pump step: a cancel at pump 3 leaves units at 3, and the
        // next test of the loop fails.
        PumpOneMessage();
    }
    return units;
}

TEST(ProcessingDialog, CancelOrCloseDestroysOnlyItsWindowAndTheOperationSeesItAtItsNextTest)
{
    struct Case {
        const char* name;
        std::function<void(script::ScriptedUser&)> cancel;
    };
    const Case cases[] = {
        {"the Cancel button", [](script::ScriptedUser& u) { u.Click(ui::IDCANCEL).In("処理中...").AtPump(3); }},
        {"Close in its window menu", [](script::ScriptedUser& u) { u.Close().In("処理中...").AtPump(3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppHarness h;
        c.cancel(h.user);
        CProcessingDlg& dialog = *h.View().m_pProcessingDlg;
        ASSERT_TRUE(dialog.Create());
        // The handle is kept because the dialog gives up its own on destruction, and the screen
        // must still be asked about the old window.
        ui::HWND first = dialog.GetSafeHwnd();
        dialog.SetDlgItemText(CProcessingDlg::IDC_FILE, "C:\\DATA\\BIG.BIN");
        dialog.SetDlgItemText(CProcessingDlg::IDC_PROGRESS, "このﾃﾞｨｽｸ: 10 %  全体: 5 %");

        EXPECT_EQ(RunUntilCancelled(&dialog, 100), 3);
        EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
        EXPECT_FALSE(h.screen.Exists(first));
        EXPECT_TRUE(h.screen.IsWindowVisible(h.MainWindow()));
        // Cancelling must leave the view's object in place, since an operation may still hold a
        // reference to it.
        EXPECT_EQ(h.View().m_pProcessingDlg.get(), &dialog);
        EXPECT_TRUE(h.user.Finished());

        // The same object makes a new window for the next medium, with the template's empty texts.
        ASSERT_TRUE(dialog.Create());
        EXPECT_NE(dialog.GetSafeHwnd(), ui::kNoWindow);
        EXPECT_EQ(dialog.GetDlgItemText(CProcessingDlg::IDC_FILE), "");
        EXPECT_EQ(dialog.GetDlgItemText(CProcessingDlg::IDC_PROGRESS), "");
        EXPECT_TRUE(h.screen.IsWindowVisible(dialog.GetSafeHwnd()));
    }
}

TEST(ProcessingDialog, IsOwnedByTheMainWindowAndGoesWithIt)
{
    test::AppHarness h;
    CProcessingDlg& dialog = *h.View().m_pProcessingDlg;
    ASSERT_TRUE(dialog.Create());
    // The dialog is not touched here; it loses its window because destroying an owner also
    // destroys the windows it owns.
    h.app.m_pMainWnd->DestroyWindow();
    EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_EQ(h.screen.GetActiveWindow(), ui::kNoWindow);
}

TEST(ProcessingDialog, CancelWithoutAViewEndsTheDialogOnly)
{
    test::AppHarness h;
    h.user.Click(ui::IDCANCEL).In("処理中...").AtPump(1);
    // Without a view no one can be told to destroy the window. Ending a modeless dialog merely
    // hides it, so the handle stays valid while the window is invisible.
    CProcessingDlg dialog(nullptr);
    ASSERT_TRUE(dialog.Create());
    PumpOneMessage();
    EXPECT_NE(dialog.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_FALSE(h.screen.IsWindowVisible(dialog.GetSafeHwnd()));
}

TEST(DeletingDialog, ItsButtonAndCloseDestroyItsWindowAndTheClearingStops)
{
    struct Case {
        const char* name;
        std::function<void(script::ScriptedUser&)> cancel;
    };
    const Case cases[] = {
        {"button 125",
         [](script::ScriptedUser& u) { u.Click(CDeletingDlg::IDC_CANCEL_DELETING).In("削除中...").AtPump(2); }},
        {"Close in its window menu", [](script::ScriptedUser& u) { u.Close().In("削除中...").AtPump(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppHarness h;
        c.cancel(h.user);
        CDeletingDlg& dialog = *h.View().m_pDeletingDlg;
        ASSERT_TRUE(dialog.Create());
        dialog.SetDlgItemText(CDeletingDlg::IDC_ENTRY, "1.OLD.TXT");
        EXPECT_EQ(RunUntilCancelled(&dialog, 100), 2);
        EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
        // Exactly one line is expected, so a second destruction of the same window would fail the
        // test.
        EXPECT_TRUE(std::ranges::count(h.screen.Transcript(), "destroy \"削除中...\"") == 1);
        ASSERT_TRUE(dialog.Create());
        EXPECT_EQ(dialog.GetDlgItemText(CDeletingDlg::IDC_ENTRY), "");
    }
}

TEST(CancelMessages, DestroyingAWindowlessDialogDoesNothing)
{
    test::AppHarness h;
    CPvlView& view = h.View();
    // Neither dialog has been created yet, so the handlers meet objects without a window and must
    // still return 0.
    EXPECT_EQ(ui::SendMessage(view.GetSafeHwnd(), WM_CANCEL_PROCESSING, ui::IDCANCEL, 0), 0);
    EXPECT_EQ(ui::SendMessage(view.GetSafeHwnd(), WM_CANCEL_DELETING, ui::IDCANCEL, 0), 0);
    EXPECT_EQ(view.m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
    // Only the dialog in question loses its window.
    ASSERT_TRUE(view.m_pProcessingDlg->Create());
    ASSERT_TRUE(view.m_pDeletingDlg->Create());
    // SendMessage returns after the handler has run, so the handles can be checked without a pump
    // step.
    ui::SendMessage(view.GetSafeHwnd(), WM_CANCEL_DELETING, ui::IDCANCEL, 0);
    EXPECT_EQ(view.m_pDeletingDlg->GetSafeHwnd(), ui::kNoWindow);
    EXPECT_NE(view.m_pProcessingDlg->GetSafeHwnd(), ui::kNoWindow);
}

TEST(PumpOneMessage, ReturnsAtOnceWhenNothingWaitsAndHandlesOneMessageAtATime)
{
    test::AppHarness h;
    CProcessingDlg& dialog = *h.View().m_pProcessingDlg;
    ui::HWND main = h.MainWindow();
    ASSERT_TRUE(dialog.Create());
    // No request has been posted yet; a pump step that waited for one would hang the test.
    PumpOneMessage();
    EXPECT_NE(dialog.GetSafeHwnd(), ui::kNoWindow);
    // Two requests queued: the first pump step takes the first only.
    dialog.PostMessage(ui::WM_COMMAND, ui::IDCANCEL, ui::BN_CLICKED);
    // Posting only queues, so the cancel and the close wait in this order; sending would have
    // handled each at once.
    ui::PostMessage(main, ui::WM_CLOSE, 0, 0);
    PumpOneMessage();
    EXPECT_EQ(dialog.GetSafeHwnd(), ui::kNoWindow);
    EXPECT_TRUE(h.screen.IsWindowVisible(main));
    PumpOneMessage();
    EXPECT_FALSE(h.screen.Exists(main));
}

} // namespace
