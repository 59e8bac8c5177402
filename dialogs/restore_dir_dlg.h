#pragma once

#include <string>

#include "platform/ui/file_dialog.h"

// The restore's destination-directory chooser: the platform's save-file dialog on template 1536,
// whose file-name controls are hidden, so the user moves only through drives and directories. The
// dialog hands back the fixed name "zelq.dmy" in the chosen directory; OK cuts that name off, so
// the result area holds the directory: "C:\" for a root, "C:\WORK" otherwise. No file of that name
// is ever made.

class CRestoreDirDlg : public ui::CFileDialog {
public:
    static constexpr int IDD = 1536;

    // initialDirectory empty: the dialog starts in the current directory.
    CRestoreDirDlg(ui::CWnd* parent, const std::string& initialDirectory);

protected:
    void OnOK() override;
};
