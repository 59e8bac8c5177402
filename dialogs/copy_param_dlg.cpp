/*
 * Passes the copy options, media count and drive between the members and the controls, filling the
 * drive list only at opening.
 */
#include "dialogs/copy_param_dlg.h"

#include "dialogs/drive_list.h"
#include "dialogs/recovery_media_choice.h"
#include "platform/dos/sjis.h"
#include "program/program_values.h"

CCopyParamDlg::CCopyParamDlg() : CDialog(IDD) {}

void CCopyParamDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    ui::DDX_Check(pDX, IDC_DELETE_FILE, m_bDeleteFile);
    ui::DDX_Check(pDX, IDC_DELETE_SUBDIR, m_bDeleteSubDir);
    ui::DDX_Check(pDX, IDC_DELETE_CHECK, m_bDeleteCheck);
    ui::DDX_CBString(pDX, IDC_DRIVE, m_strDrive);
    ui::DDX_Check(pDX, IDC_RESTORE_COPY, m_bRestoreCopy);
    DDX_RecoveryMedia(pDX, IDC_RECOVERY_MEDIA, m_nRecoveryMedia);
}

bool CCopyParamDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Filled after the base call, whose exchange loads the members. The letter goes in upper-case,
    // as SelectDriveEntry compares it with upper-cased entries.
    FillDriveCombo(*this, IDC_DRIVE);
    SelectDriveEntry(*this, IDC_DRIVE, dos::ToUpperAscii(static_cast<char>(CurrentDrive)));
    return true;
}

void CCopyParamDlg::OnOK()
{
    if (DriveEntryChosen(*this, IDC_DRIVE)) {
        CDialog::OnOK();
    }
}
