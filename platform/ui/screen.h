#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/resource_types.h"
#include "platform/ui/win_types.h"

// The screen: what draws the program's windows, hears its user and runs the modal dialogs of the
// platform (message boxes, file dialogs, the directory chooser, help). Three implementations exist,
// the real one on Qt, the headless scripted one and the terminal's (platform/terminal); the
// framework (platform/ui) talks to whichever the application was started with and never to Qt
// directly.
//
// Who owns what:
// - The window system (window_system.h) hands out every window handle and keeps every window's
//   state: caption, visible, enabled, and the texts, check states, list entries and selections of
//   its controls, with their rules. It tells the screen to create a window under a handle, from a
//   dialog template or as the main frame, and then each change of that state as it happens, once;
//   the screen only draws. A window's controls are reached through its handle and their id.
// - The screen never calls into the program. Everything the user does is reported to the
//   ScreenInput given to Connect(), which applies it to the state and queues the message the
//   program sees:
//     a button click        ButtonClicked; an auto check box toggles, then WM_COMMAND BN_CLICKED
//                           to the control's dialog;
//     a list or combo entry ItemSelected with the index the user chose (already drawn); then
//                           WM_COMMAND CBN_SELCHANGE, or LBN_SELCHANGE for a list with LBS_NOTIFY;
//     typed text            TextTyped with the control's whole text (already drawn; empty when it
//                           has no code page 932 form); then WM_COMMAND EN_CHANGE;
//   and these, which change no state, are posted as they are (PostMessage):
//     a menu item           WM_COMMAND to the main frame, wParam the item's id, lParam 0;
//     an accelerator key    WM_COMMAND to the main frame, wParam the table's command, lParam 0;
//                           only while the frame is enabled and active (the screen matches the keys
//                           against the table given at the frame's creation);
//     Escape in a dialog    WM_COMMAND IDCANCEL BN_CLICKED to the dialog;
//     a double click        WM_COMMAND LBN_DBLCLK to a list with LBS_NOTIFY;
//     closing a window      WM_CLOSE to that top-level window (the title bar's close button or
//                           Close in its window menu), both parameters 0.
//   A window that is disabled, or hidden, takes no input: the screen reports nothing for it.
// - Message boxes, file dialogs and the directory chooser are modal and answered at once: the call
//   returns the user's answer. While one is up the screen may go on reporting input for other
//   windows (the framework handles it later).
// - Waiting: the framework runs every loop itself (the main loop, modal dialogs, the one-message
//   pump). When its queue is empty it calls WaitForEvents() (main loop and modal loops: block until
//   the user does something) or ProcessPendingEvents() (the pump: take what has happened, never
//   wait). BeginModal/EndModal bracket a modal dialog's loop so that the screen blocks input to the
//   dialog's owner meanwhile; BeginModal comes before the dialog first shows.
// Texts crossing this interface are code page 932 bytes; a screen converts them for display.
// Paths crossing it are DOS paths (code page 932); a screen that shows host paths converts them
// through the drive map and refuses a host name that has no DOS form, with a message of its own.

namespace ui {

// Receives what a screen hears from the user (see above); the window system is one.
class ScreenInput {
public:
    virtual void PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
    virtual void ButtonClicked(HWND dialog, int id) = 0;
    virtual void ItemSelected(HWND dialog, int id, int index) = 0;
    virtual void TextTyped(HWND dialog, int id, std::string_view text) = 0;

protected:
    ~ScreenInput() = default;
};

// Everything that describes the main frame when it is created.
struct FrameDescription {
    std::string_view caption;
    // Window style bits (WS_CAPTION, WS_SYSMENU, WS_THICKFRAME, WS_MINIMIZEBOX, WS_MAXIMIZEBOX...).
    std::uint32_t style = 0;
    // Outer size in pixels, frame included; 0 leaves the screen's default.
    int width = 0;
    int height = 0;
    const MenuTemplate* menu = nullptr;
    const AcceleratorTable* accelerators = nullptr;
    const IconResource* icon = nullptr;
};

// One entry of a file dialog's filter: the name shown and the patterns ("*.vrn", "*.txt;*.doc").
struct FileFilter {
    std::string name;
    std::string patterns;
};

// An open-file or save-file dialog as the program asks for it.
struct FileDialogRequest {
    bool save = false;
    HWND owner = kNoWindow;
    std::string title;            // empty: the screen's own title for the kind
    std::string initialFileName;  // may be empty
    std::string initialDirectory; // DOS path; empty: the current directory
    std::vector<FileFilter> filters;
    std::string defaultExtension; // without the dot; empty for none
};

// A directory chooser as the program asks for it.
struct DirectoryRequest {
    HWND owner = kNoWindow;
    std::string title;
    std::string initialDirectory; // DOS path; empty: the current directory
    // The name the program's dialog holds in its hidden name field; the choice goes with it.
    std::string fileName;
};

class Screen {
public:
    virtual ~Screen() = default;

    // True for a screen that puts the program's texts into the user's language itself, where it
    // shows them (the terminal's, which reads the program's own texts to follow a run); the window
    // system gives every other screen its texts in the user's language already.
    virtual bool TranslatesTexts() const { return false; }

    // Where the user's input goes; called once, before the first window is created.
    void Connect(ScreenInput& input) { input_ = &input; }

    // Windows. A dialog window whose template has WS_CHILD is a page filling its parent (the form
    // view in the main frame); otherwise it is a top-level window owned by `owner` (0: none).
    // A window shows on creation when its template or style has WS_VISIBLE; its controls start as
    // the template has them (texts, WS_VISIBLE, WS_DISABLED), unchecked and with empty lists.
    virtual void CreateFrameWindow(HWND hwnd, const FrameDescription& frame) = 0;
    virtual void CreateDialogWindow(HWND hwnd, const DialogTemplate& dialog, HWND owner) = 0;
    // Destroys this one window; the window system destroys the windows it owns first.
    virtual void DestroyWindow(HWND hwnd) = 0;
    virtual void ShowWindow(HWND hwnd, bool show) = 0;
    virtual void EnableWindow(HWND hwnd, bool enable) = 0;
    virtual void SetWindowText(HWND hwnd, std::string_view text) = 0;
    // The top-level window that has the user's attention now, or 0.
    virtual HWND GetActiveWindow() const = 0;

    // Changes to the controls of a dialog window, by id. Indexes count from 0; -1 selects nothing.
    virtual void SetDlgItemText(HWND dialog, int id, std::string_view text) = 0;
    virtual void EnableDlgItem(HWND dialog, int id, bool enable) = 0;
    virtual void SetFocusToDlgItem(HWND dialog, int id) = 0;
    virtual void CheckDlgButton(HWND dialog, int id, int state) = 0;
    virtual void ResetContent(HWND dialog, int id) = 0;
    virtual void InsertString(HWND dialog, int id, int index, std::string_view text) = 0;
    // The help text shown while the pointer rests on an item of a combo or list box; a drive
    // list's entry of a fixed drive is marked apart in the list.
    virtual void SetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive) = 0;
    virtual void SetCurSel(HWND dialog, int id, int index) = 0;

    // Background and text colour (0x00BBGGRR) of every dialog and message box from now on.
    virtual void SetDialogColours(std::uint32_t /*background*/, std::uint32_t /*text*/) {}

    // Modal answers. MessageBox returns IDOK, IDCANCEL, IDYES, IDNO, IDRETRY... as the type's
    // buttons allow.
    virtual int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;
    virtual void MessageBeep(UINT type) = 0;
    // The full DOS path chosen; nothing when the user cancels.
    virtual std::optional<std::string> GetFileName(const FileDialogRequest& request) = 0;
    // The DOS directory chosen, "X:\" for a drive's root; nothing when the user cancels.
    virtual std::optional<std::string> ChooseDirectory(const DirectoryRequest& request) = 0;
    // Shows a help text (code page 932, lines separated by "\n" or "\r\n") in a window of its own
    // with the title given; the help service has read the file already.
    virtual void ShowHelp(HWND owner, std::string_view title, std::string_view contents) = 0;
    // A desktop notification: one line under the program's title, for a user who is not looking
    // at the program's windows. Nothing waits for it; without a notification service nothing shows.
    virtual void ShowNotice(std::string_view title, std::string_view text) = 0;

    // Waiting for the user (see above).
    virtual void WaitForEvents() = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void BeginModal(HWND dialog) = 0;
    virtual void EndModal(HWND dialog) = 0;

protected:
    // What the user did, reported to the input connected (nothing before Connect()).
    void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        if (input_ != nullptr) {
            input_->PostMessage(hwnd, message, wParam, lParam);
        }
    }
    void ReportClick(HWND dialog, int id) const
    {
        if (input_ != nullptr) {
            input_->ButtonClicked(dialog, id);
        }
    }
    void ReportSelection(HWND dialog, int id, int index) const
    {
        if (input_ != nullptr) {
            input_->ItemSelected(dialog, id, index);
        }
    }
    void ReportTyping(HWND dialog, int id, std::string_view text) const
    {
        if (input_ != nullptr) {
            input_->TextTyped(dialog, id, text);
        }
    }

private:
    ScreenInput* input_ = nullptr;
};

} // namespace ui
