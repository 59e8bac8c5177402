#include "platform/ui/dialog.h"

#include "platform/ui/resources.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"

namespace ui {

CDialog::CDialog(int templateId, CWnd* parent) : m_nTemplateId(templateId), m_pParentWnd(parent) {}

HWND CDialog::ChooseOwner(CWnd* parent, bool modal) const
{
    if (parent != nullptr) {
        return parent->GetSafeHwnd();
    }
    WindowSystem& system = WindowSystem::Current();
    HWND active = system.GetScreen().GetActiveWindow();
    if (modal && active != kNoWindow && system.FromHandle(active) != nullptr) {
        return active;
    }
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd != nullptr) {
        return app->m_pMainWnd->GetSafeHwnd();
    }
    return kNoWindow;
}

bool CDialog::CreateFromTemplate(int templateId, CWnd* parent, bool forceHidden)
{
    WindowSystem& system = WindowSystem::Current();
    const DialogTemplate* found = FindDialogTemplate(system.Resources(), templateId);
    if (found == nullptr) {
        return false;
    }
    DestroyWindow();
    m_nTemplateId = templateId;
    m_bEnded = false;
    m_nResult = 0;
    // The window is made hidden and shows once it is initialised, so that it never appears
    // without the texts its initialisation puts in.
    DialogTemplate dialog = *found;
    dialog.style &= ~WS_VISIBLE;
    CreateDialogWindow(dialog, ChooseOwner(parent, m_bModal));
    HWND hwnd = m_hWnd;
    const bool defaultFocus = OnInitDialog();
    if (m_hWnd == hwnd && defaultFocus) {
        system.SetDefaultFocus(hwnd);
    }
    if (m_hWnd == hwnd && !forceHidden && (found->style & WS_VISIBLE) != 0) {
        ShowWindow(true);
    }
    return m_hWnd != kNoWindow;
}

bool CDialog::Create(int templateId, CWnd* parent)
{
    m_bModal = false;
    return CreateFromTemplate(templateId, parent, false);
}

int CDialog::DoModal()
{
    m_bModal = true;
    // A modal dialog shows once its loop starts, whatever its template says.
    if (!CreateFromTemplate(m_nTemplateId, m_pParentWnd, true)) {
        m_bModal = false;
        return -1;
    }
    WindowSystem& system = WindowSystem::Current();
    HWND hwnd = m_hWnd;

    // Whichever way the loop is left, a failure of the screen included, the dialog's modality
    // and its window end with it.
    struct ModalScope {
        CDialog& dialog;
        WindowSystem& system;
        HWND hwnd;
        ~ModalScope()
        {
            // The window goes first, so that the screen never shows it again without modality.
            dialog.DestroyWindow();
            system.EndModal(hwnd);
            dialog.m_bModal = false;
        }
    } scope{*this, system, hwnd};

    if (!m_bEnded) {
        // Modal before it first shows: a window shown and then made modal is hidden and shown
        // again, and a window manager can leave it unmapped.
        system.BeginModal(hwnd);
        system.ShowWindow(hwnd, true);
        MSG msg;
        while (!m_bEnded && m_hWnd == hwnd && !system.QuitRequested()) {
            if (system.TakeMessage(msg)) {
                system.Dispatch(msg);
            } else {
                system.GetScreen().WaitForEvents();
            }
        }
    }
    return m_bEnded ? m_nResult : IDCANCEL;
}

void CDialog::EndDialog(int result)
{
    if (m_hWnd == kNoWindow) {
        return;
    }
    m_bEnded = true;
    m_nResult = result;
    if (!m_bModal) {
        ShowWindow(false);
    }
}

bool CDialog::UpdateData(bool saveAndValidate)
{
    if (m_hWnd == kNoWindow) {
        return false;
    }
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return true;
}

bool CDialog::OnInitDialog()
{
    UpdateData(false);
    return true;
}

void CDialog::OnOK()
{
    if (UpdateData(true)) {
        EndDialog(IDOK);
    }
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

void CDialog::DoDataExchange(CDataExchange* /*pDX*/) {}

bool CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) {
        return true;
    }
    if (wParam == static_cast<WPARAM>(IDOK)) {
        OnOK();
        return true;
    }
    if (wParam == static_cast<WPARAM>(IDCANCEL)) {
        OnCancel();
        return true;
    }
    return false;
}

void CDialog::OnClose()
{
    OnCommand(IDCANCEL, BN_CLICKED);
}

} // namespace ui
