#pragma once

class CDeletingDlg;
class CProcessingDlg;

// The copy command: the user picks a file and a destination drive, then the file is split over
// as many media as it takes, one piece of consecutive bytes on each, behind a copy-information
// record; the medium that receives the file's last byte is marked as the last of the set. Each
// medium can be cleared first and the first can receive the DOS restore tool. Nothing is planned
// ahead: blocks are written until the medium is full and the rest goes on to the next one.
// With recovery media chosen, the recovery media of each group follow the last data medium, their
// pieces computed from the source again. Every file of the run is closed on every way out, and
// nothing written is deleted.
//
// processingDialog shows the progress and stops the copy when the user cancels it (null counts as
// cancelled); deletingDialog shows the clearing (null: the clearing runs without it).
void RunCopy(CProcessingDlg* processingDialog, CDeletingDlg* deletingDialog);
