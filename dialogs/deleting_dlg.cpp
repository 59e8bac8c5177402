/*
 * Turns both the cancel button and Close into one WM_CANCEL_DELETING to the view.
 */
#include "dialogs/deleting_dlg.h"

#include "dialogs/progress_messages.h"

CDeletingDlg::CDeletingDlg(ui::CWnd* pView) : CDialog(IDD), m_pView(pView) {}

const ui::MessageMap* CDeletingDlg::GetMessageMap() const
{
    static const ui::MessageMapEntry entries[] = {
        ui::OnCommand(IDC_CANCEL_DELETING, &CDeletingDlg::OnClickedCancel),
    };
    static const ui::MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

bool CDeletingDlg::Create()
{
    return CDialog::Create(IDD, nullptr);
}

void CDeletingDlg::OnClickedCancel()
{
    if (m_pView != nullptr) {
        // SendMessage returns only after the view has handled the message, so the window may be
        // gone by then.
        m_pView->SendMessage(WM_CANCEL_DELETING, ui::IDCANCEL, 0);
    }
}

void CDeletingDlg::OnCancel()
{
    OnClickedCancel();
}
