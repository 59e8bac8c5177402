#pragma once

#include <string>

#include "platform/ui/data_exchange.h"
#include "platform/ui/wnd.h"

// A dialog on a template of the program's resources, modal (DoModal runs its own loop until the
// dialog ends) or modeless (Create makes the window, which lives until it is destroyed). The
// framework's standard behaviour: initialisation moves the members into the controls, OK moves
// them back and ends with IDOK, Cancel (and closing the window) ends with IDCANCEL. A modeless
// dialog that ends is hidden; its window stays until someone destroys it.

namespace ui {

class CDialog : public CWnd {
public:
    // parent: the owner window; null lets the framework choose: for a modal dialog the window of
    // the program that is active (the main window, or a pop-up such as a progress dialog), for a
    // modeless one the main window.
    explicit CDialog(int templateId, CWnd* parent = nullptr);

    // Runs the dialog modally: IDOK, IDCANCEL or the value given to EndDialog; -1 when the
    // template does not exist.
    virtual int DoModal();
    // Creates the modeless window; false when the template does not exist. The window shows at
    // once when the template has WS_VISIBLE.
    bool Create(int templateId, CWnd* parent = nullptr);

    void EndDialog(int result);
    bool UpdateData(bool saveAndValidate = true);
    bool IsModal() const { return m_bModal; }
    int TemplateId() const { return m_nTemplateId; }

protected:
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX);

    bool OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Closing a dialog's window is its Cancel.
    void OnClose() override;

private:
    bool CreateFromTemplate(int templateId, CWnd* parent, bool forceHidden);
    HWND ChooseOwner(CWnd* parent, bool modal) const;

    int m_nTemplateId;
    CWnd* m_pParentWnd;
    bool m_bModal = false;
    bool m_bEnded = false;
    int m_nResult = 0;
};

} // namespace ui
