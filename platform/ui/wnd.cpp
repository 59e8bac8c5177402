/*
 * Forwards window operations to the current window system under the object's handle, and routes
 * messages that arrive for the window to the object's handlers. Creating a window stores its
 * handle; OnWindowGone clears it again, so DestroyWindow itself leaves the handle alone. Messages
 * come together in WindowProc, whether sent directly or dispatched from the queue.
 */
#include "platform/ui/wnd.h"

#include "platform/ui/window_system.h"

namespace ui {

// The derived parts are already gone here, so virtual calls reach CWnd's own versions: a class
// whose OnDestroy must run has to destroy its window before this.
CWnd::~CWnd()
{
    DestroyWindow();
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    return WindowSystem::Current().FromHandle(hwnd);
}

void CWnd::CreateFrameWindow(const FrameDescription& frame)
{
    m_hWnd = WindowSystem::Current().CreateFrameWindow(*this, frame);
}

void CWnd::CreateDialogWindow(const DialogTemplate& dialog, HWND owner)
{
    m_hWnd = WindowSystem::Current().CreateDialogWindow(*this, dialog, owner);
}

bool CWnd::DestroyWindow()
{
    if (m_hWnd == kNoWindow) {
        return false;
    }
    WindowSystem::Current().DestroyWindow(m_hWnd);
    return true;
}

void CWnd::OnWindowGone()
{
    // Cleared first, so that OnDestroy already sees an object without a window and a DestroyWindow
    // from there returns false.
    m_hWnd = kNoWindow;
    OnDestroy();
}

void CWnd::ShowWindow(bool show)
{
    if (m_hWnd != kNoWindow) {
        WindowSystem::Current().ShowWindow(m_hWnd, show);
    }
}

bool CWnd::EnableWindow(bool enable)
{
    if (m_hWnd == kNoWindow) {
        return false;
    }
    WindowSystem::Current().EnableWindow(m_hWnd, enable);
    return true;
}

void CWnd::SetWindowText(std::string_view text)
{
    if (m_hWnd != kNoWindow) {
        WindowSystem::Current().SetWindowText(m_hWnd, text);
    }
}

std::string CWnd::GetWindowText() const
{
    if (m_hWnd == kNoWindow) {
        return {};
    }
    return WindowSystem::Current().GetWindowText(m_hWnd);
}

void CWnd::SetDlgItemText(int id, std::string_view text)
{
    if (m_hWnd != kNoWindow) {
        WindowSystem::Current().SetDlgItemText(m_hWnd, id, text);
    }
}

std::string CWnd::GetDlgItemText(int id) const
{
    if (m_hWnd == kNoWindow) {
        return {};
    }
    return WindowSystem::Current().GetDlgItemText(m_hWnd, id);
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == kNoWindow) {
        return 0;
    }
    // Runs the handler before returning, ahead of messages still queued.
    return WindowProc(message, wParam, lParam);
}

bool CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_hWnd == kNoWindow) {
        return false;
    }
    WindowSystem::Current().PostMessage(m_hWnd, message, wParam, lParam);
    return true;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) {
        // The handler's answer is dropped: a command gives 0 whether or not it was handled.
        OnCommand(wParam, lParam);
        return 0;
    }
    LRESULT result = 0;
    if (OnWndMsg(message, wParam, lParam, result)) {
        return result;
    }
    if (message == WM_CLOSE) {
        OnClose();
    }
    return 0;
}

bool CWnd::OnCommand(WPARAM wParam, LPARAM /*lParam*/)
{
    return OnCmdMsg(static_cast<UINT>(wParam));
}

void CWnd::OnClose()
{
    DestroyWindow();
}

} // namespace ui
