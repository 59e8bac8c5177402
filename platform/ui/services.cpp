/*
 * Gives the program handle-based functions over three layers: the window system for window and
 * control state, the window objects for actions and sent messages, and the screen for message
 * boxes, sounds and notices. Exists checks a handle before it is used, which is what lets callers
 * pass one whose window is gone. A sent message runs its handler inside the call, while a posted
 * one waits until PeekMessage takes it and DispatchMessage delivers it.
 */
#include "platform/ui/services.h"

#include "platform/ui/dialog.h"
#include "platform/ui/win_app.h"
#include "platform/ui/window_system.h"
#include "platform/ui/wnd.h"

namespace ui {

namespace {

WindowSystem& System()
{
    return WindowSystem::Current();
}

Screen& TheScreen()
{
    return System().GetScreen();
}

bool Exists(HWND hwnd)
{
    // The lookup is made afresh on each call, since a window may go between two calls; kNoWindow
    // is turned away before it.
    return hwnd != kNoWindow && WindowSystem::Current().FromHandle(hwnd) != nullptr;
}

} // namespace

bool IsWindow(HWND hwnd)
{
    return Exists(hwnd);
}

bool DestroyWindow(HWND hwnd)
{
    CWnd* window = Exists(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
    return window != nullptr && window->DestroyWindow();
}

bool EnableWindow(HWND hwnd, bool enable)
{
    CWnd* window = Exists(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
    return window != nullptr && window->EnableWindow(enable);
}

bool IsWindowVisible(HWND hwnd)
{
    return Exists(hwnd) && System().IsWindowVisible(hwnd);
}

HWND GetActiveWindow()
{
    HWND active = TheScreen().GetActiveWindow();
    // The screen's answer is passed on only if the window system knows the handle, so callers get
    // a usable window or kNoWindow.
    return Exists(active) ? active : kNoWindow;
}

void SetWindowText(HWND hwnd, std::string_view text)
{
    if (Exists(hwnd)) {
        System().SetWindowText(hwnd, text);
    }
}

std::string GetWindowText(HWND hwnd)
{
    return Exists(hwnd) ? System().GetWindowText(hwnd) : std::string();
}

void SetDlgItemText(HWND dialog, int id, std::string_view text)
{
    if (Exists(dialog)) {
        System().SetDlgItemText(dialog, id, text);
    }
}

std::string GetDlgItemText(HWND dialog, int id)
{
    return Exists(dialog) ? System().GetDlgItemText(dialog, id) : std::string();
}

void CheckDlgButton(HWND dialog, int id, int state)
{
    if (Exists(dialog)) {
        System().CheckDlgButton(dialog, id, state);
    }
}

int IsDlgButtonChecked(HWND dialog, int id)
{
    // A missing dialog reads as an unchecked box, so a caller that must tell them apart has to ask
    // IsWindow first.
    return Exists(dialog) ? System().IsDlgButtonChecked(dialog, id) : BST_UNCHECKED;
}

bool EndDialog(HWND dialog, int result)
{
    // The cast lets only dialogs through: the handle of a main frame exists but is no CDialog, so
    // the result is false and nothing ends.
    auto* window = Exists(dialog) ? dynamic_cast<CDialog*>(CWnd::FromHandle(dialog)) : nullptr;
    if (window == nullptr) {
        return false;
    }
    window->EndDialog(result);
    return true;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* window = Exists(hwnd) ? CWnd::FromHandle(hwnd) : nullptr;
    // The handler is called directly, past the queue, so a sent message overtakes those posted
    // earlier. A result of 0 can come from the handler as well as from a missing window.
    return window != nullptr ? window->WindowProc(message, wParam, lParam) : 0;
}

bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!Exists(hwnd)) {
        return false;
    }
    WindowSystem::Current().PostMessage(hwnd, message, wParam, lParam);
    // true means that the message was queued, not that it has been handled.
    return true;
}

bool PeekMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove)
{
    WindowSystem& system = WindowSystem::Current();
    // The screen is asked only when the queue is empty, so messages already waiting are taken
    // before new input is fetched. This happens ahead of the argument check below, so even a
    // refused look lets the screen report what the user did.
    if (!system.HasMessages()) {
        system.GetScreen().ProcessPendingEvents();
    }
    // The program only ever takes the next message of any window; filtered or non-removing looks
    // are not offered.
    if (hwnd != kNoWindow || filterMin != 0 || filterMax != 0 || remove != PM_REMOVE) {
        return false;
    }
    return system.TakeMessage(msg);
}

bool TranslateMessage(const MSG& /*msg*/)
{
    return false;
}

LRESULT DispatchMessage(const MSG& msg)
{
    return WindowSystem::Current().Dispatch(msg);
}

int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type)
{
    // An owner that no longer exists becomes kNoWindow, so the question is still shown and
    // answered, only without an owner.
    return TheScreen().MessageBox(Exists(owner) ? owner : kNoWindow, WindowSystem::Current().ForScreen(text),
                                  WindowSystem::Current().ForScreen(caption), type);
}

std::span<const int> MessageBoxButtons(UINT type)
{
    // The arrays are static because the returned span merely refers to them; ordinary locals would
    // be gone when the caller reads it.
    static constexpr int ok[] = {IDOK};
    static constexpr int okCancel[] = {IDOK, IDCANCEL};
    static constexpr int abortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
    static constexpr int yesNoCancel[] = {IDYES, IDNO, IDCANCEL};
    static constexpr int yesNo[] = {IDYES, IDNO};
    static constexpr int retryCancel[] = {IDRETRY, IDCANCEL};
    // The mask drops the icon and other bits, so MB_YESNO | MB_ICONEXCLAMATION still selects the
    // Yes and No pair. MB_OK and types not listed end in the default, a single OK.
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
        return okCancel;
    case MB_ABORTRETRYIGNORE:
        return abortRetryIgnore;
    case MB_YESNOCANCEL:
        return yesNoCancel;
    case MB_YESNO:
        return yesNo;
    case MB_RETRYCANCEL:
        return retryCancel;
    default:
        return ok;
    }
}

int AfxMessageBox(std::string_view text, UINT type)
{
    HWND owner = GetActiveWindow();
    CWinApp* app = AfxGetApp();
    // With none of the program's windows active, the main window becomes the owner; before there
    // is one, the box has no owner.
    if (owner == kNoWindow && app != nullptr && app->m_pMainWnd != nullptr) {
        owner = app->m_pMainWnd->GetSafeHwnd();
    }
    return MessageBox(owner, text, WindowSystem::Current().Title(), type);
}

void MessageBeep(UINT type)
{
    TheScreen().MessageBeep(type);
}

void ShowNotice(std::string_view text)
{
    TheScreen().ShowNotice(WindowSystem::Current().Title(), WindowSystem::Current().ForScreen(text));
}

int ComboBoxGetCount(HWND dialog, int id)
{
    // CB_ERR rather than 0 keeps a missing dialog apart from a list without entries.
    return Exists(dialog) ? System().GetCount(dialog, id) : CB_ERR;
}

std::optional<std::string> ComboBoxGetLBText(HWND dialog, int id, int index)
{
    // No value, rather than an empty string, marks the missing dialog, since an entry's text may
    // itself be empty.
    return Exists(dialog) ? System().GetItemText(dialog, id, index) : std::nullopt;
}

int ComboBoxGetCurSel(HWND dialog, int id)
{
    return Exists(dialog) ? System().GetCurSel(dialog, id) : CB_ERR;
}

int ComboBoxSetCurSel(HWND dialog, int id, int index)
{
    return Exists(dialog) ? System().SetCurSel(dialog, id, index) : CB_ERR;
}

void ComboBoxResetContent(HWND dialog, int id)
{
    if (Exists(dialog)) {
        System().ResetContent(dialog, id);
    }
}

int ComboBoxAddString(HWND dialog, int id, std::string_view text)
{
    return Exists(dialog) ? System().AddString(dialog, id, text) : CB_ERR;
}

void ComboBoxSetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive)
{
    if (Exists(dialog)) {
        System().SetItemTip(dialog, id, index, tip, fixedDrive);
    }
}

} // namespace ui
