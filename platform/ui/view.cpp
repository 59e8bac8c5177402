#include "platform/ui/view.h"

#include "platform/ui/frame_wnd.h"
#include "platform/ui/resources.h"
#include "platform/ui/window_system.h"

namespace ui {

bool CView::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (m_pFrame != nullptr) {
        return m_pFrame->RouteCommand(static_cast<UINT>(wParam));
    }
    return CWnd::OnCommand(wParam, lParam);
}

bool CFormView::CreateInFrame(CFrameWnd& frame)
{
    WindowSystem& system = WindowSystem::Current();
    const DialogTemplate* found = FindDialogTemplate(system.Resources(), m_nTemplateId);
    if (found == nullptr || frame.GetSafeHwnd() == kNoWindow) {
        return false;
    }
    // A form is always a visible page inside its frame, whatever its template's pop-up bits say.
    DialogTemplate page = *found;
    page.style = (page.style & ~WS_POPUP) | WS_CHILD | WS_VISIBLE;
    m_pFrame = &frame;
    CreateDialogWindow(page, frame.GetSafeHwnd());
    // The form's first button has the focus, as a dialog's first tab stop has.
    system.SetDefaultFocus(m_hWnd);
    return true;
}

void CFormView::OnInitialUpdate()
{
    UpdateData(false);
}

bool CFormView::UpdateData(bool saveAndValidate)
{
    if (m_hWnd == kNoWindow) {
        return false;
    }
    CDataExchange exchange(*this, saveAndValidate);
    DoDataExchange(&exchange);
    return true;
}

void CFormView::DoDataExchange(CDataExchange* /*pDX*/) {}

} // namespace ui
