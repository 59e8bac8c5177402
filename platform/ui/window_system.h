#pragma once

#include <deque>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/resource_types.h"
#include "platform/ui/screen.h"
#include "platform/ui/win_types.h"
#include "platform/ui/window_state.h"

// The process's window system: the screen in use, the program's resources, the window handles
// with the objects behind them and the state of every window and control, and the message queue.
// Exactly one is in force at a time (the application's, or a test's); the framework's services
// reach it through WindowSystem::Current(). Every change of a window's state goes through here: it
// applies the controls' rules, keeps the state and tells the screen to draw what changed (a change
// to what is already so is not drawn). What the screen hears from the user comes back here too. It
// does not own the window objects: a CWnd has a handle while it has a window and is told when the
// window goes.

namespace ui {

class CWnd;

class WindowSystem final : public ScreenInput {
public:
    // Installs this window system as the current one and connects the screen to it.
    WindowSystem(Screen& screen, const ResourceSet& resources);
    ~WindowSystem();
    WindowSystem(const WindowSystem&) = delete;
    WindowSystem& operator=(const WindowSystem&) = delete;

    // The window system in force; a program error (std::logic_error) when there is none.
    static WindowSystem& Current();
    // The window system in force, or null when there is none.
    static WindowSystem* CurrentOrNull();

    Screen& GetScreen() const { return screen_; }
    const ResourceSet& Resources() const { return resources_; }

    // The program's title: string 57344 of the resources, or the application's own name.
    const std::string& Title() const { return title_; }
    void SetTitle(std::string_view title) { title_ = title; }

    // Windows. Creating gives the object a new handle and the screen a window under it; owner is
    // the parent or owner window (0 for none).
    HWND CreateFrameWindow(CWnd& window, const FrameDescription& frame);
    HWND CreateDialogWindow(CWnd& window, const DialogTemplate& dialog, HWND owner);
    CWnd* FromHandle(HWND hwnd) const;
    const WindowState* FindState(HWND hwnd) const;
    // Destroys the window and every window it owns, deepest first: the screen's windows, then the
    // objects are told, each in the same order.
    void DestroyWindow(HWND hwnd);
    void ShowWindow(HWND hwnd, bool show);
    void EnableWindow(HWND hwnd, bool enable);
    void SetWindowText(HWND hwnd, std::string_view text);
    std::string GetWindowText(HWND hwnd) const;
    bool IsWindowVisible(HWND hwnd) const;
    bool IsWindowEnabled(HWND hwnd) const;
    // Top-level windows, bottom first: a window goes on top when it is created or shown.
    const std::vector<HWND>& ZOrder() const { return zOrder_; }
    // The window and then the pages inside it (the form view in the main frame).
    std::vector<HWND> WindowAndPages(HWND hwnd) const;
    // A text of the program as the screen is to get it: in the user's language, unless the screen
    // translates texts itself.
    std::string ForScreen(std::string_view text) const;

    // The topmost visible top-level window with this caption, or 0.
    HWND FindWindow(std::string_view caption) const;

    // Controls of a dialog window, by id. Lists: indexes count from 0, out of range gives CB_ERR.
    void SetDlgItemText(HWND dialog, int id, std::string_view text);
    std::string GetDlgItemText(HWND dialog, int id) const;
    void EnableDlgItem(HWND dialog, int id, bool enable);
    void SetFocusToDlgItem(HWND dialog, int id);
    // The focus to the first control that is a tab stop, visible and enabled, as a dialog whose
    // initialisation asks for the default focus has it; nothing when there is none.
    void SetDefaultFocus(HWND dialog);
    void CheckDlgButton(HWND dialog, int id, int state);
    int IsDlgButtonChecked(HWND dialog, int id) const;
    void ResetContent(HWND dialog, int id);
    // The new entry's index; CB_ERR for a control that is no list.
    int AddString(HWND dialog, int id, std::string_view text);
    // Nothing for a control that is no list or an index out of its range.
    void SetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive);
    int GetCount(HWND dialog, int id) const;
    std::optional<std::string> GetItemText(HWND dialog, int id, int index) const;
    int GetCurSel(HWND dialog, int id) const;
    // Selects the entry (-1 clears the selection); the index, or CB_ERR when out of range or -1.
    int SetCurSel(HWND dialog, int id, int index);

    // A modal dialog's loop: the dialog takes the user's input, its owner none.
    void BeginModal(HWND dialog);
    void EndModal(HWND dialog);
    // The innermost modal dialog, or 0.
    HWND ModalDialog() const { return modal_.empty() ? kNoWindow : modal_.back(); }

    // What the screen reports (screen.h).
    void PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    void ButtonClicked(HWND dialog, int id) override;
    void ItemSelected(HWND dialog, int id, int index) override;
    void TextTyped(HWND dialog, int id, std::string_view text) override;

    // The queue. Removes the first waiting message into msg; false when none waits.
    bool TakeMessage(MSG& msg);
    bool HasMessages() const { return !queue_.empty(); }
    // Hands a message to its window's object; a message for a window that is gone is dropped.
    LRESULT Dispatch(const MSG& msg);

    // The end of the main loop, asked for by the main window's destruction.
    void PostQuitMessage(int exitCode);
    bool QuitRequested() const { return quitRequested_; }
    int ExitCode() const { return exitCode_; }

private:
    struct Entry {
        CWnd* window;
        WindowState state;
    };

    HWND Register(CWnd& window, WindowState state);
    WindowState* FindState(HWND hwnd);
    ControlState* FindControl(HWND dialog, int id);
    const ControlState* FindControl(HWND dialog, int id) const;
    void Raise(HWND hwnd);
    // The window and those it owns, deepest first.
    void CollectOwned(HWND hwnd, std::vector<HWND>& out) const;

    Screen& screen_;
    const ResourceSet& resources_;
    WindowSystem* previous_;
    std::string title_;
    // Ordered by handle, so that windows owned by one window go in the order they came.
    std::map<HWND, Entry> windows_;
    HWND nextHandle_ = 1;
    std::vector<HWND> zOrder_;
    std::vector<HWND> modal_;
    std::deque<MSG> queue_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
};

} // namespace ui
