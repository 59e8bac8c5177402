#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/script/scripted_user.h"

// The script text: what a scripted user does, one step a line, in the order the program asks.
// Texts and paths are in double quotes (no escapes) or single words; ids are numbers. Blank lines
// and lines starting with '#' are skipped.
//
//   click ID                 press a button (a check box toggles)
//   check ID 0|1             set a check box
//   select ID TEXT           choose the entry of a combo or list box
//   type ID TEXT             put text into an edit control
//   menu ID                  choose a command of the main window's menu
//   key KEYS                 press a shortcut such as Ctrl+S, Alt+Backspace, Shift+F6
//   close                    close the window (its close button or Close in its window menu)
//   message TYPE ANSWER      answer a message box of the type (0 OK, 1 OK/Cancel, 4 Yes/No,
//                            5 Retry/Cancel; a number above 15 compares the icon bits too) with
//                            ok, cancel, yes, no, retry, abort or ignore
//   open PATH | open cancel          answer an open-file dialog with a DOS path
//   save PATH | save cancel          answer a save-file dialog
//   directory PATH | directory cancel  answer a directory chooser
//
// Every action (click to close) acts on the active window, or with `in CAPTION` on the window of
// that caption, when the program waits for the user; with `at pump N` it happens at the N-th pump
// step of a running operation instead. An answer may add `expecting TEXT`: the message box's text
// (or the dialog's title) must contain it.

namespace script {

// Reads a script text (already in code page 932) into the user's steps; on a line it does not
// understand, gives nothing and an error naming the line.
std::optional<ScriptedUser> ParseScript(std::string_view text, std::string& error);

} // namespace script
