#pragma once

#include <string>

#include "platform/ui/dialog.h"

// The copy-parameter dialog, template 1538: the same four copy options, the recovery media and the drive once more,
// opened from the disk prompt in the middle of a copy. It preselects the drive in current use
// and does not read the settings file: its owner sets the flags before it runs and stores them
// afterwards. OK needs a chosen drive, as in the copy-destination dialog.

class CCopyParamDlg : public ui::CDialog {
public:
    static constexpr int IDD = 1538;
    static constexpr int IDC_DELETE_FILE = 113;
    static constexpr int IDC_DELETE_SUBDIR = 114;
    static constexpr int IDC_DELETE_CHECK = 116;
    static constexpr int IDC_DRIVE = 117;
    static constexpr int IDC_RESTORE_COPY = 118;
    // The number of recovery media, 0 to 9.
    static constexpr int IDC_RECOVERY_MEDIA = 120;

    CCopyParamDlg();

    int m_bDeleteFile = 0;
    int m_bDeleteSubDir = 0;
    int m_bDeleteCheck = 0;
    // The selected drive entry after OK, such as [-a-]; its third character is the drive letter.
    std::string m_strDrive;
    int m_bRestoreCopy = 0;
    int m_nRecoveryMedia = 0;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
};
