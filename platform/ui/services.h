#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/win_types.h"

// The platform's user-interface services as the program calls them, by window handle: windows and
// control texts, enabling, the active window, messages sent and posted, message boxes and the alert
// sound, combo and list boxes, the drive list, dialog ends, the message pump step and help. Every
// call on a handle that names no window of the program does nothing and gives 0, an empty text or
// CB_ERR.

namespace ui {

// Windows.
bool IsWindow(HWND hwnd);
bool DestroyWindow(HWND hwnd);
bool EnableWindow(HWND hwnd, bool enable);
bool IsWindowVisible(HWND hwnd);
HWND GetActiveWindow();
void SetWindowText(HWND hwnd, std::string_view text);
std::string GetWindowText(HWND hwnd);
void SetDlgItemText(HWND dialog, int id, std::string_view text);
std::string GetDlgItemText(HWND dialog, int id);
void CheckDlgButton(HWND dialog, int id, int state);
int IsDlgButtonChecked(HWND dialog, int id);
// Ends a dialog with the result: a modal dialog's loop returns it; a modeless dialog is hidden.
bool EndDialog(HWND dialog, int result);

// Messages. SendMessage runs the target's handler before it returns and gives its result;
// PostMessage queues the message behind those already waiting.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Removal flag of PeekMessage.
inline constexpr UINT PM_REMOVE = 1;

// Takes the next waiting message of any window of the program (hwnd 0, range 0 to 0, PM_REMOVE:
// the only look this platform offers); takes in what the screen has for the program first and
// never waits. false when none waits.
bool PeekMessage(MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT remove);
// Nothing to translate here: keys reach the program as commands already (see screen.h).
bool TranslateMessage(const MSG& msg);
LRESULT DispatchMessage(const MSG& msg);

// Message boxes: the result of the button pressed (IDOK, IDCANCEL, IDYES, IDNO, ...).
int MessageBox(HWND owner, std::string_view text, std::string_view caption, UINT type);
// The buttons of a message box of the type, in the order shown, the first the default.
std::span<const int> MessageBoxButtons(UINT type);
// A message box with the program's title as caption, owned by the active window.
int AfxMessageBox(std::string_view text, UINT type = MB_OK);
void MessageBeep(UINT type);
// A desktop notification of one line with the program's title (see Screen::ShowNotice).
void ShowNotice(std::string_view text);

// Combo boxes (CB_GETCOUNT, CB_GETLBTEXT, CB_GETCURSEL, CB_SETCURSEL, CB_RESETCONTENT,
// CB_ADDSTRING); list boxes take the same calls.
int ComboBoxGetCount(HWND dialog, int id);
std::optional<std::string> ComboBoxGetLBText(HWND dialog, int id, int index);
int ComboBoxGetCurSel(HWND dialog, int id);
int ComboBoxSetCurSel(HWND dialog, int id, int index);
void ComboBoxResetContent(HWND dialog, int id);
int ComboBoxAddString(HWND dialog, int id, std::string_view text);
// The help text of an item, shown while the pointer rests on it.
void ComboBoxSetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive);

// Attributes of the directory lists.
inline constexpr UINT DDL_DRIVES = 0x4000;
inline constexpr UINT DDL_EXCLUSIVE = 0x8000;

// Fills the combo box with one entry per drive in force, "[-a-]" in letter order, the letter lower
// case. This platform lists drives only: the file pattern is not used, and an attribute without
// DDL_DRIVES gives 0, as does a control that does not exist.
int DlgDirListComboBox(HWND dialog, std::string_view pattern, int id, int pathStaticId, UINT attribute);
// The selected entry of a drive list as a drive, "a:"; nonzero when it is one. With no selection,
// or a selection that is not a drive entry, gives 0 and leaves selection empty.
int DlgDirSelectComboBox(HWND dialog, std::string& selection, int id);

// The drive's type, 0 for A: .. 25 for Z:: 2 removable, 3 fixed, 0 when there is no such drive.
unsigned GetDriveType(int drive);

// A count of bytes with its digits grouped by threes ("1,457,664"), as drive lists and questions
// about media show sizes.
std::string GroupedDigits(std::uint64_t value);

// Shows the help file (a text in code page 932) at its index. A file that cannot be read gets the
// help service's own message box. The help file is one text without topics, so only HELP_INDEX
// shows anything; HELP_QUIT closes nothing and succeeds. Nonzero on success.
int WinHelp(HWND hwnd, std::string_view helpFile, UINT command, std::uintptr_t data);

} // namespace ui
