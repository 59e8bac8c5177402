#pragma once

#include "platform/ui/dialog.h"

// The deleting dialog of the destination clearing: modeless, on template 105, showing the entry in
// hand in its static. Its cancel button tells the view, which destroys the window; the clearing
// sees at its next test that the dialog has no window. Close in its window menu does the same as
// the button, so that closing the dialog can never leave a clearing running without its dialog.

class CDeletingDlg : public ui::CDialog {
public:
    static constexpr int IDD = 105;
    static constexpr int IDC_ENTRY = 131;
    static constexpr int IDC_CANCEL_DELETING = 125;

    explicit CDeletingDlg(ui::CWnd* pView);

    // Creates the window from template 105 with no parent (the main window becomes its owner).
    bool Create();

    void OnClickedCancel();

    // The window that receives WM_CANCEL_DELETING; not owned.
    ui::CWnd* m_pView;

protected:
    void OnCancel() override;
    const ui::MessageMap* GetMessageMap() const override;
};
