#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/resource_types.h"
#include "platform/ui/win_types.h"

// The screen: what shows the program's windows and hears its user. Two implementations exist, the
// real one on Qt and the headless scripted one; the framework (platform/ui) talks to whichever the
// application was started with and never to Qt directly.
//
// Who owns what:
// - The framework hands out every window handle and tells the screen to create a window under it,
//   from a dialog template or as the main frame. The screen keeps the window's state: its caption,
//   the texts, check states, list items and selections of its controls, visible and enabled.
//   Controls are reached through their dialog's handle and their id, as the program's code names
//   them. A new window starts with the template's texts, unchecked boxes and empty lists.
// - The screen never calls into the program. Everything the user does comes back as a message that
//   the screen posts into the framework's queue through the MessageSink given to Connect():
//     a button click        WM_COMMAND to the control's dialog, wParam the control id, lParam
//                           BN_CLICKED; an auto check box has already toggled its state;
//     a selection change    WM_COMMAND, wParam the combo or list box id, lParam CBN_SELCHANGE
//                           (a double click in a list box LBN_DBLCLK);
//     an edit change        WM_COMMAND, wParam the edit id, lParam EN_CHANGE;
//     a menu item           WM_COMMAND to the main frame, wParam the item's id, lParam 0;
//     an accelerator key    WM_COMMAND to the main frame, wParam the table's command, lParam 0;
//                           only while the frame is enabled and active (the screen matches the keys
//                           against the table given at the frame's creation);
//     closing a window      WM_CLOSE to that top-level window (the title bar's close button or
//                           Close in its window menu), both parameters 0.
//   The framework dispatches queued messages through the message maps of its objects. A window
//   that is disabled, or hidden, takes no input: the screen posts nothing for it.
// - Message boxes, file dialogs and the directory chooser are modal and answered at once: the call
//   returns the user's answer. While one is up the screen may go on posting messages for other
//   windows (the framework handles them later).
// - Waiting: the framework runs every loop itself (the main loop, modal dialogs, the one-message
//   pump). When its queue is empty it calls WaitForEvents() (main loop and modal loops: block until
//   the user does something) or ProcessPendingEvents() (the pump: take what has happened, never
//   wait). BeginModal/EndModal bracket a modal dialog's loop so that the screen blocks input to the
//   dialog's owner meanwhile.
// Texts crossing this interface are code page 932 bytes; a screen converts them for display.
// Paths crossing it are DOS paths (code page 932); a screen that shows host paths converts them
// through the drive map and refuses a host name that has no DOS form, with a message of its own.

namespace ui {

// Receives the messages that a screen posts.
class MessageSink {
public:
    virtual void PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    ~MessageSink() = default;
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
    std::string title;           // empty: the screen's own title for the kind
    std::string initialFileName; // may be empty
    std::string initialDirectory; // DOS path; empty: the current directory
    std::vector<FileFilter> filters;
    std::string defaultExtension; // without the dot; empty for none
    std::uint32_t flags = 0;
    // The program's own template for the dialog, when it asks for one; a screen may take a template
    // whose file-name controls are all hidden as a request for a directory chooser.
    const DialogTemplate* customTemplate = nullptr;
};

// The user's choice in a file dialog: the full DOS path and the offset of its name part.
struct FileDialogResult {
    std::string path;
    int fileOffset = 0;
};

class Screen {
public:
    virtual ~Screen() = default;

    // The framework's queue; called once, before the first window is created.
    void Connect(MessageSink& sink) { sink_ = &sink; }

    // Windows. A dialog window whose template has WS_CHILD is a page filling its parent (the form
    // view in the main frame); otherwise it is a top-level window owned by `owner` (0: none).
    // A window shows on creation when its template or style has WS_VISIBLE.
    virtual void CreateFrameWindow(HWND hwnd, const FrameDescription& frame) = 0;
    virtual void CreateDialogWindow(HWND hwnd, const DialogTemplate& dialog, HWND owner) = 0;
    // Destroys the window and every window inside it; posts nothing.
    virtual void DestroyWindow(HWND hwnd) = 0;
    virtual void ShowWindow(HWND hwnd, bool show) = 0;
    virtual void EnableWindow(HWND hwnd, bool enable) = 0;
    virtual void SetWindowText(HWND hwnd, std::string_view text) = 0;
    virtual std::string GetWindowText(HWND hwnd) const = 0;
    // The top-level window that has the user's attention now, or 0.
    virtual HWND GetActiveWindow() const = 0;

    // Controls of a dialog window, by id.
    virtual void SetDlgItemText(HWND dialog, int id, std::string_view text) = 0;
    virtual std::string GetDlgItemText(HWND dialog, int id) const = 0;
    virtual void EnableDlgItem(HWND dialog, int id, bool enable) = 0;
    virtual void SetFocusToDlgItem(HWND dialog, int id) = 0;
    virtual void CheckDlgButton(HWND dialog, int id, int state) = 0;
    virtual int IsDlgButtonChecked(HWND dialog, int id) const = 0;

    // Combo boxes and list boxes alike. Indexes count from 0; a sorted control (CBS_SORT, LBS_SORT)
    // inserts in byte order of the texts. Out-of-range indexes give CB_ERR (-1).
    virtual void ResetContent(HWND dialog, int id) = 0;
    // Returns the new item's index.
    virtual int AddString(HWND dialog, int id, std::string_view text) = 0;
    virtual int GetCount(HWND dialog, int id) const = 0;
    virtual std::optional<std::string> GetItemText(HWND dialog, int id, int index) const = 0;
    virtual int GetCurSel(HWND dialog, int id) const = 0;
    // Selects the item (-1 clears the selection); returns the index, or CB_ERR when out of range.
    virtual int SetCurSel(HWND dialog, int id, int index) = 0;

    // Background and text colour (0x00BBGGRR) of every dialog and message box from now on.
    virtual void SetDialogColors(std::uint32_t /*background*/, std::uint32_t /*text*/) {}

    // Modal answers. MessageBox returns IDOK, IDCANCEL, IDYES, IDNO, IDRETRY... as the type's
    // buttons allow.
    virtual int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type) = 0;
    virtual void MessageBeep(UINT type) = 0;
    // Nothing when the user cancels.
    virtual std::optional<FileDialogResult> GetFileName(const FileDialogRequest& request) = 0;
    virtual std::optional<std::string> ChooseDirectory(HWND owner, std::string_view title,
                                                       std::string_view initialDirectory) = 0;
    // Shows a help text (code page 932, lines separated by "\n" or "\r\n") in a window of its own
    // with the title given; the help service has read the file already.
    virtual void ShowHelp(HWND owner, std::string_view title, std::string_view contents) = 0;

    // Waiting for the user (see above).
    virtual void WaitForEvents() = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void BeginModal(HWND dialog) = 0;
    virtual void EndModal(HWND dialog) = 0;

protected:
    // Posts a message from the user into the framework's queue.
    void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) const
    {
        if (sink_ != nullptr) {
            sink_->PostMessage(hwnd, message, wParam, lParam);
        }
    }

private:
    MessageSink* sink_ = nullptr;
};

} // namespace ui
