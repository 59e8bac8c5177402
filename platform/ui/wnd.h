#pragma once

#include <string>
#include <string_view>

#include "platform/ui/cmd_target.h"
#include "platform/ui/screen.h"
#include "platform/ui/win_types.h"

// A window object: the framework's side of one screen window, reached by its handle. The object
// and its window have separate lives: an object without a window has handle 0, and every window
// operation on it does nothing. Destroying the window leaves the object; deleting the object
// destroys its window.

namespace ui {

class CWnd : public CCmdTarget {
public:
    CWnd() = default;
    CWnd(const CWnd&) = delete;
    CWnd& operator=(const CWnd&) = delete;
    ~CWnd() override;

    // 0 when the object has no window.
    HWND GetSafeHwnd() const { return m_hWnd; }
    static CWnd* FromHandle(HWND hwnd);

    // Destroys the window and every window it owns; false when there was none.
    bool DestroyWindow();
    void ShowWindow(bool show);
    bool EnableWindow(bool enable);
    void SetWindowText(std::string_view text);
    std::string GetWindowText() const;
    void SetDlgItemText(int id, std::string_view text);
    std::string GetDlgItemText(int id) const;

    LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
    bool PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);

    // Where every message for the window arrives: WM_COMMAND goes to OnCommand, WM_CLOSE to OnClose
    // unless the map takes it, everything else through the message map; unhandled messages give 0.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);

    // Called by the window system when the window has gone, whoever destroyed it.
    void OnWindowGone();

    HWND m_hWnd = kNoWindow;

protected:
    // A command for this window: by default this object's own map.
    virtual bool OnCommand(WPARAM wParam, LPARAM lParam);
    // The user closes the window: by default it is destroyed.
    virtual void OnClose();
    // The window has gone; the object may still be used.
    virtual void OnDestroy() {}

    // Gives the object its window: the main frame, or a window from a dialog template owned by
    // `owner` (0 for none).
    void CreateFrameWindow(const FrameDescription& frame);
    void CreateDialogWindow(const DialogTemplate& dialog, HWND owner);
};

} // namespace ui
