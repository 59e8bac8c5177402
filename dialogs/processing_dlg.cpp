/*
 * Runs the progress window and reports its cancelling to the view.
 */
#include "dialogs/processing_dlg.h"

#include "dialogs/progress_messages.h"
#include "platform/ui/window_system.h"

CProcessingDlg::CProcessingDlg(ui::CWnd* pView) : CDialog(IDD), m_pView(pView) {}

bool CProcessingDlg::Create()
{
    return CDialog::Create(IDD, nullptr);
}

bool CProcessingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The platform puts the focus on the first control.
    ui::WindowSystem::Current().SetFocusToDlgItem(m_hWnd, ui::IDCANCEL);
    return true;
}

void CProcessingDlg::OnCancel()
{
    // Ended before the view is told, because the view destroys the window while handling the
    // message.
    EndDialog(ui::IDCANCEL);
    if (m_pView != nullptr) {
        m_pView->SendMessage(WM_CANCEL_PROCESSING, ui::IDCANCEL, 0);
    }
}
