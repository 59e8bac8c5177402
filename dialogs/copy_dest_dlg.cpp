#include "dialogs/copy_dest_dlg.h"

#include "dialogs/drive_list.h"
#include "settings/settings.h"

CCopyDestDlg::CCopyDestDlg() : CDialog(IDD) {}

void CCopyDestDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    ui::DDX_CBString(pDX, IDC_DRIVE, m_strDrive);
    ui::DDX_Check(pDX, IDC_DELETE_FILE, m_bDeleteFile);
    ui::DDX_Check(pDX, IDC_DELETE_SUBDIR, m_bDeleteSubDir);
    ui::DDX_Check(pDX, IDC_RESTORE_COPY, m_bRestoreCopy);
    ui::DDX_Check(pDX, IDC_DELETE_CHECK, m_bDeleteCheck);
}

bool CCopyDestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    FillDriveCombo(*this, IDC_DRIVE);
    char saved[256];
    ReadSetting(kSectionCopy, kKeyDestDrive, kNoSavedDrive, saved);
    if (const char letter = ResolveSavedDrive(saved); letter != '\0') {
        SelectDriveEntry(*this, IDC_DRIVE, letter);
    }
    return true;
}

void CCopyDestDlg::OnOK()
{
    if (DriveEntryChosen(*this, IDC_DRIVE)) {
        CDialog::OnOK();
    }
}
