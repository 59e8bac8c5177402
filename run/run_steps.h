#pragma once

#include <cstdint>

#include "dialogs/processing_dlg.h"
#include "platform/dos/file_io.h"
#include "platform/ui/win_types.h"

// The steps that a run of the copy and a run of the restore take alike around their own: keeping
// the main window from starting a second operation, the alert they sound, the processing dialog
// as a run sees it, the percentages of their progress, the question before a file is replaced and
// the closing of their files. Each is one
// call; the order of the calls is the operations' own. Nothing here knows a medium or a record.

// The sound of a run's questions, refusals and endings.
inline constexpr ui::UINT kRunAlert = ui::MB_ICONQUESTION;

// The alert sound, then the text in a box with OK.
void AlertAndTell(const char* text);

// The window that a run keeps disabled while it runs.
class DisabledMainWindow {
public:
    // Disables the main window, whatever has the user's attention (a window system may leave no
    // window active after a dialog); without a main window, the active window.
    void Disable();
    // Enables the window that Disable disabled.
    void Enable();

private:
    ui::HWND window_ = ui::kNoWindow;
};

// True when the run's processing dialog is missing or has no window: the user cancelled.
bool ProcessingCancelled(const CProcessingDlg* dialog);

// Destroys the processing dialog's window, when there is a dialog.
void DestroyProcessingWindow(CProcessingDlg* dialog);

// (blocks x blockSize) / whole x 100, truncated. A percentage above 100 shows as 100, so it is kept
// at 100; a whole of 0 bytes or less is whole from its first (empty) block on.
int ProgressPercentage(std::int64_t blocks, int blockSize, double whole);

// True when no file is at path, or when the user, asked with the alert sound, agrees to replace it
// (a file that exists but cannot be opened counts as none: creating it then fails and says so).
bool AskToReplace(const char* path);

// True when AskToReplace(path) would ask: a file at path opens. A caller that must note the medium
// before a question notes it only then, and saves the look at every medium without the file.
bool ReplaceQuestionDue(const char* path);

// Closes the file when it is open and marks it closed: false only when the close failed (then the
// bytes written may not have reached the medium). What its medium has not yet got is written out
// first in steps, with a window message handled after each.
bool CloseRunFile(dos::HFILE& file);
