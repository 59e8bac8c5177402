#pragma once

#include "platform/ui/file_dialog.h"

// The open-file dialog in which the user picks the file to copy: every file ("*.*"), no default
// extension, the current directory, the read-only check box hidden, titled "コピーするファイル".
// Its owner is the main window.

class CCopyFileDlg : public ui::CFileDialog {
public:
    CCopyFileDlg();
};
