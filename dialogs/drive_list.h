#pragma once

#include "platform/ui/wnd.h"

// The drive lists that every drive-choosing dialog shares: a drop-down list with one entry per
// drive of the machine, five characters such as [-a-], the lower-case drive letter always the
// third character. Filling and preselecting only; reading the choice is the dialog's own.

// Fills the dialog's combo box with the drives; when that fails, says so and leaves the list as it
// is, and the dialog opens all the same.
void FillDriveCombo(ui::CWnd& dialog, int comboId);

// Selects the first entry whose drive letter, upper-cased, equals letter (given upper case). With
// no such entry the selection stays as it was.
void SelectDriveEntry(ui::CWnd& dialog, int comboId, char letter);
