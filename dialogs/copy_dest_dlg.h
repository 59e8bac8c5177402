#pragma once

#include <string>

#include "platform/ui/dialog.h"

// The copy-destination dialog, template 103: the four copy options as check boxes and the drive
// that the copy starts on. It reads the saved destination drive from the settings file to
// preselect it, and nothing else: the owner sets the four flags before it runs and stores them
// afterwards. OK needs a chosen drive, so that a copy never starts without one.

class CCopyDestDlg : public ui::CDialog {
public:
    static constexpr int IDD = 103;
    static constexpr int IDC_DELETE_FILE = 103;
    static constexpr int IDC_DELETE_SUBDIR = 104;
    static constexpr int IDC_RESTORE_COPY = 105;
    static constexpr int IDC_DRIVE = 107;
    static constexpr int IDC_DELETE_CHECK = 115;

    CCopyDestDlg();

    // The selected drive entry after OK, such as [-a-]; its third character is the drive letter.
    std::string m_strDrive;
    int m_bDeleteFile = 1;
    int m_bDeleteSubDir = 1;
    int m_bRestoreCopy = 0;
    int m_bDeleteCheck = 1;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
