#pragma once

class CDeletingDlg;

// Preparing a destination medium before a copy: finding whether its root holds anything, and
// deleting everything in its root (and, when asked, in every subdirectory below it) while the
// deleting dialog shows each entry. Hidden and system entries are neither counted nor deleted.
// Nothing here asks the user anything; the caller decides whether to clear.

// 1 when the root of the drive (letter in either case) holds at least one file or subdirectory
// that a search for normal, read-only, archive and directory entries finds; 0 otherwise.
int DriveHasFiles(char letter);

// True, after telling the user that a fixed drive is never cleared, when the drive (letter in
// either case) is a fixed one: on this host a fixed drive is the host's own disk, which holds the
// user's files and every medium's directory.
bool RefuseFixedDrive(char letter);

// Deletes the files of the drive's root and, when subdirectories is nonzero, every subdirectory
// with its contents. deletingDialog may be null; while it is set and has a window, each entry's
// number and name is shown in it and the user may stop the clearing. 1 when the clearing ran to
// its end; 0 when the user stopped it or an entry could not be deleted (explained to the user).
// Entries deleted before a failure or a stop stay deleted. A fixed drive is refused as
// RefuseFixedDrive does, and nothing is deleted.
int ClearDrive(char letter, int subdirectories, CDeletingDlg* deletingDialog);
