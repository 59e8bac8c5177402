#pragma once

#include <memory>

#include "dialogs/deleting_dlg.h"
#include "dialogs/processing_dlg.h"
#include "platform/ui/view.h"

// The form view that fills the main window: template 101 with the buttons "コピー" (101), "復元"
// (102) and "終了" (120). It owns the two progress dialogs, whose windows come and go with the
// operations, and destroys a dialog's window when the dialog reports the user's cancel.

class CPvlView : public ui::CFormView {
public:
    static constexpr int IDD = 101;
    static constexpr int ID_COPY = 101;
    static constexpr int ID_RESTORE = 102;
    static constexpr int ID_EXIT = 120;
    // The restore's check of a set without an output: no button or menu item has it; the
    // terminal's verify command sends it.
    static constexpr int ID_VERIFY = 103;

    CPvlView();

    void OnCopy();
    void OnRestore();
    void OnVerify();
    void OnExit();
    ui::LRESULT OnCancelProcessing(ui::WPARAM wParam, ui::LPARAM lParam);
    ui::LRESULT OnCancelDeleting(ui::WPARAM wParam, ui::LPARAM lParam);

    // Empty when the allocation failed; an operation then treats its dialog as cancelled.
    std::unique_ptr<CProcessingDlg> m_pProcessingDlg;
    std::unique_ptr<CDeletingDlg> m_pDeletingDlg;

protected:
    const ui::MessageMap* GetMessageMap() const override;
};
