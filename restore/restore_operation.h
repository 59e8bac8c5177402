#pragma once

#include "dialogs/processing_dlg.h"
#include "platform/ui/wnd.h"

// The restore: asks for the source drive and the destination directory, then for medium 1, 2, 3
// ... in turn, checks each medium's copy-information record and appends its piece to one output
// file, until the medium whose record says it is the last; the output then gets that piece's date
// and time. It reports everything through message boxes and beeps and has no result. When it
// returns no file of its own is open, the main window is enabled and the processing dialog has no
// window; the output is never deleted, whatever ended the run.
//
// Verify is the same run without an output: no directory is asked for and nothing is written; every
// medium is read and checked as the join checks it (order, identity, each piece's CRC, the whole
// length), a damaged piece is noted and the run goes on with the next medium, and the ending says
// which media were good, damaged or not given.
//
// processingDialog: the view's processing dialog (missing or windowless means the user cancelled);
// view: the parent of the directory chooser.
enum class RestoreMode { Join, Verify };
void RunRestore(CProcessingDlg* processingDialog, ui::CWnd* view, RestoreMode mode = RestoreMode::Join);
