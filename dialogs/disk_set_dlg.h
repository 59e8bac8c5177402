#pragma once

#include <string>

#include "platform/ui/dialog.h"
#include "settings/settings.h"

// The disk-set prompt, template 1537: asks for the medium DiskNumber of a copy, preselects the
// drive in current use and lets the user pick the drive for it. Its button "ﾊﾟﾗﾒｰﾀの再指定" opens
// the copy-parameter dialog, whose options go to the settings file and whose drive becomes the
// prompt's selection. The copy runs one object for every prompt, so m_strDrive keeps the drive
// of the last prompt closed with OK. OK needs a chosen drive.

class CDiskSetDlg : public ui::CDialog {
public:
    static constexpr int IDD = 1537;
    static constexpr int IDC_RESPECIFY = 111;
    static constexpr int IDC_DRIVE = 112;
    static constexpr int IDC_TEXT = -1;

    CDiskSetDlg();

    void OnRespecify();

    // The selected drive entry, such as [-a-], taken over on OK; its third character is the drive.
    std::string m_strDrive;

    // The options of the run: those it started with until the user chooses others in the
    // copy-parameter dialog (which opens on the stored ones), and whether the settings file could
    // store the last chosen. The copy keeps these whatever the settings file holds meanwhile.
    CopyOptions m_chosenOptions;
    bool m_bChosenOptionsStored = true;

    // Set for a recovery medium: the prompt then asks for recovery medium m_nRecoveryNumber of
    // m_nRecoveryCount (of group m_nGroup when the set has several groups) instead of disk DiskNumber.
    int m_nRecoveryNumber = 0;
    int m_nRecoveryCount = 0;
    int m_nGroup = 0;
    int m_nGroupCount = 0;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    bool OnInitDialog() override;
    void OnOK() override;
    const ui::MessageMap* GetMessageMap() const override;
};
