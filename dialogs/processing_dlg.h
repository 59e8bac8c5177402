#pragma once

#include "platform/ui/dialog.h"

// The processing dialog of a copy or a restore: modeless, on template 102, showing the file in hand
// and the progress in its two statics. Its Cancel, from the button or from Close in its
// window menu, ends the dialog and tells the view, which destroys the window; the running
// operation sees at its next test that the dialog has no window. It keeps no cancel flag.

class CProcessingDlg : public ui::CDialog {
public:
    static constexpr int IDD = 102;
    static constexpr int IDC_FILE = 131;
    static constexpr int IDC_PROGRESS = 132;

    explicit CProcessingDlg(ui::CWnd* pView);

    // Creates the window from template 102 with no parent (the main window becomes its owner).
    bool Create();

    // The window that receives WM_CANCEL_PROCESSING; not owned.
    ui::CWnd* m_pView;

protected:
    bool OnInitDialog() override;
    void OnCancel() override;
};
