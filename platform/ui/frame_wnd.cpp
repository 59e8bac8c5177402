/*
 * Builds the main frame from the resources of one id and passes each command along a fixed chain
 * of handlers. LoadFrame has to run before OnUpdateFrameTitle has any effect, because it stores
 * the style tested there. The active view is the only link to a document, so without one both the
 * command chain and the caption do without it.
 */
#include "platform/ui/frame_wnd.h"

#include "platform/ui/doc_template.h"
#include "platform/ui/document.h"
#include "platform/ui/resources.h"
#include "platform/ui/view.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"

namespace ui {

bool CFrameWnd::PreCreateWindow(CREATESTRUCT& /*cs*/)
{
    return true;
}

bool CFrameWnd::LoadFrame(int resourceId)
{
    WindowSystem& system = WindowSystem::Current();
    const ResourceSet& resources = system.Resources();
    CREATESTRUCT cs;
    cs.style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
    cs.lpszName = system.Title();
    // The hook sees the style and title already filled in and may change them. A refusal leaves
    // before m_dwStyle is set or a window is asked for.
    if (!PreCreateWindow(cs)) {
        return false;
    }
    m_dwStyle = cs.style;
    FrameDescription frame;
    // The caption is only a view of the string in cs, so cs must stay alive and unchanged until
    // CreateFrameWindow returns.
    frame.caption = cs.lpszName;
    // FWS_ADDTOTITLE means something to the framework only; m_dwStyle keeps it for
    // OnUpdateFrameTitle, while the screen gets the style without it.
    frame.style = cs.style & ~FWS_ADDTOTITLE;
    frame.width = cs.cx;
    frame.height = cs.cy;
    frame.menu = FindMenu(resources, resourceId);
    frame.accelerators = FindAccelerators(resources, resourceId);
    frame.icon = FindIcon(resources, resourceId);
    CreateFrameWindow(frame);
    return true;
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pActiveView != nullptr ? m_pActiveView->GetDocument() : nullptr;
}

bool CFrameWnd::RouteCommand(UINT id)
{
    if (m_pActiveView != nullptr && m_pActiveView->OnCmdMsg(id)) {
        return true;
    }
    CDocument* document = GetActiveDocument();
    if (document != nullptr && document->OnCmdMsg(id)) {
        return true;
    }
    if (OnCmdMsg(id)) {
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id);
}

bool CFrameWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    return RouteCommand(static_cast<UINT>(wParam));
}

void CFrameWnd::OnUpdateFrameTitle()
{
    CDocument* document = GetActiveDocument();
    if ((m_dwStyle & FWS_ADDTOTITLE) == 0 || document == nullptr) {
        return;
    }
    // A document titled "A" in a program titled "P" gives "A - P".
    SetWindowText(document->GetTitle() + " - " + WindowSystem::Current().Title());
}

void CFrameWnd::OnDestroy()
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == this) {
        WindowSystem::Current().PostQuitMessage(0);
    }
}

} // namespace ui
