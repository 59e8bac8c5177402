#pragma once

#include "platform/ui/wnd.h"

// The drive lists that every drive-choosing dialog shares: a drop-down list with one entry per
// drive of the machine, five characters such as [-a-], the lower-case drive letter always the
// third character. Filling, preselecting and the test that OK needs; reading the choice is the
// dialog's own.

// Fills the dialog's combo box with the drives; when that fails, says so and leaves the list as it
// is, and the dialog opens all the same.
void FillDriveCombo(ui::CWnd& dialog, int comboId);

// Selects the first entry whose drive letter, upper-cased, equals letter (given upper case). With
// no such entry the selection stays as it was.
void SelectDriveEntry(ui::CWnd& dialog, int comboId, char letter);

// True when the dialog's drive list has an entry selected. Otherwise sounds the default beep and
// gives false: a dialog that hands a drive on refuses OK until the user has chosen one.
bool DriveEntryChosen(ui::CWnd& dialog, int comboId);
