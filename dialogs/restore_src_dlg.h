#pragma once

#include <string>

#include "platform/ui/dialog.h"

// The restore's drive dialog on template 104. With DiskNumber 0 it asks for the drive the media of
// a set are read from; with DiskNumber n above 0 it is the prompt to put medium n into that drive.
// It preselects the drive saved under "SourceDrive" afresh each time it opens and refuses OK until
// a drive is selected, so that OK always hands back a drive entry. It reads and writes no setting
// itself beyond that preselection.

class CRestoreSrcDlg : public ui::CDialog {
public:
    static constexpr int IDD = 104;
    static constexpr int IDC_DRIVE_LIST = 109;
    static constexpr int IDC_PROMPT = -1;

    CRestoreSrcDlg();

    // The selected drive entry on OK, such as [-a-]: its third character is the drive letter.
    std::string m_strDrive;
    // The prompt's text when it asks for a medium that is no data medium (a recovery medium);
    // empty: the prompt for medium DiskNumber.
    std::string m_strPrompt;

protected:
    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(ui::CDataExchange* pDX) override;
};
