/*
 * Turns the view's commands into copy, restore and verify runs and lends them the progress dialogs
 * it owns. A cancel comes back as a message, and its handler destroys only the dialog's window, so
 * the same objects serve the next run.
 */
#include "app/pvl_view.h"

#include <new>

#include "copy/copy_operation.h"
#include "dialogs/progress_messages.h"
#include "platform/ui/services.h"
#include "restore/restore_operation.h"

CPvlView::CPvlView()
    : CFormView(IDD), m_pProcessingDlg(new (std::nothrow) CProcessingDlg(this)),
      m_pDeletingDlg(new (std::nothrow) CDeletingDlg(this))
{
}

const ui::MessageMap* CPvlView::GetMessageMap() const
{
    static const ui::MessageMapEntry entries[] = {
        ui::OnCommand(ID_COPY, &CPvlView::OnCopy),
        ui::OnCommand(ID_RESTORE, &CPvlView::OnRestore),
        ui::OnCommand(ID_VERIFY, &CPvlView::OnVerify),
        ui::OnCommand(ID_EXIT, &CPvlView::OnExit),
        ui::OnMessage(WM_CANCEL_PROCESSING, &CPvlView::OnCancelProcessing),
        ui::OnMessage(WM_CANCEL_DELETING, &CPvlView::OnCancelDeleting),
    };
    static const ui::MessageMap map{CFormView::GetMessageMap(), entries};
    return &map;
}

void CPvlView::OnCopy()
{
    RunCopy(m_pProcessingDlg.get(), m_pDeletingDlg.get());
}

void CPvlView::OnRestore()
{
    // The dialog is lent as a raw pointer and stays the view's; it is null when its allocation
    // failed.
    RunRestore(m_pProcessingDlg.get(), this);
}

void CPvlView::OnVerify()
{
    RunRestore(m_pProcessingDlg.get(), this, RestoreMode::Verify);
}

void CPvlView::OnExit()
{
    // Posted rather than sent, so this handler returns before the close is processed. The target
    // is whichever window is active, not this view.
    ui::PostMessage(ui::GetActiveWindow(), ui::WM_CLOSE, 0, 0);
}

ui::LRESULT CPvlView::OnCancelProcessing(ui::WPARAM /*wParam*/, ui::LPARAM /*lParam*/)
{
    if (m_pProcessingDlg != nullptr) {
        m_pProcessingDlg->DestroyWindow();
    }
    return 0;
}

ui::LRESULT CPvlView::OnCancelDeleting(ui::WPARAM /*wParam*/, ui::LPARAM /*lParam*/)
{
    if (m_pDeletingDlg != nullptr) {
        m_pDeletingDlg->DestroyWindow();
    }
    return 0;
}
