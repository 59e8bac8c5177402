/*
 * Runs the choice of destination drive and copy options. Opening fills the drive list and
 * preselects the saved drive; the exchange ties the controls to the members. OK closes the dialog
 * only after a drive is chosen and the file's name suits it; otherwise the dialog stays open for
 * another choice.
 */
#include "dialogs/copy_dest_dlg.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "dialogs/drive_list.h"
#include "dialogs/recovery_media_choice.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/short_name.h"
#include "platform/ui/services.h"
#include "settings/settings.h"

CCopyDestDlg::CCopyDestDlg() : CDialog(IDD) {}

void CCopyDestDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    ui::DDX_CBString(pDX, IDC_DRIVE, m_strDrive);
    ui::DDX_Check(pDX, IDC_DELETE_FILE, m_bDeleteFile);
    ui::DDX_Check(pDX, IDC_DELETE_SUBDIR, m_bDeleteSubDir);
    ui::DDX_Check(pDX, IDC_RESTORE_COPY, m_bRestoreCopy);
    DDX_RecoveryMedia(pDX, IDC_RECOVERY_MEDIA, m_nRecoveryMedia);
    ui::DDX_Check(pDX, IDC_DELETE_CHECK, m_bDeleteCheck);
}

bool CCopyDestDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The list must be filled before the saved drive can be selected in it.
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
    // The drive is checked first, because the name check lets a missing selection pass.
    if (DriveEntryChosen(*this, IDC_DRIVE) && !RefuseDeviceNameOnImages()) {
        CDialog::OnOK();
    }
}

bool CCopyDestDlg::RefuseDeviceNameOnImages()
{
    // Asks the list itself, as m_strDrive holds the selection only after OK.
    const std::optional<std::string> entry =
        ui::ComboBoxGetLBText(GetSafeHwnd(), IDC_DRIVE, ui::ComboBoxGetCurSel(GetSafeHwnd(), IDC_DRIVE));
    // The letter is the third character, as in [-a-], so a shorter entry has none.
    if (!entry || entry->size() < 3) {
        return false;
    }
    const std::optional<dos::Drive> drive = dos::FindDrive((*entry)[2]);
    // DOS takes the name for a device whatever extension follows its base.
    const std::size_t baseLength = std::min(m_strFileName.find('.'), m_strFileName.size());
    // Without a dot, find gives npos and the minimum is the whole name; NUL.BIN gives 3.
    if (!drive || drive->media != dos::MediaKind::Images ||
        !dos::IsDeviceName(m_strFileName.data(), static_cast<int>(baseLength))) {
        return false;
    }
    char message[400];
    std::snprintf(message, sizeof message,
                  "ﾌｧｲﾙ名[%s]はDOSではﾃﾞﾊﾞｲｽ名(CON､PRN､AUX､NULなど)になるため、ﾌﾛｯﾋﾟｰｲﾒｰｼﾞのﾄﾞﾗｲﾌﾞ[%c:]には"
                  "ｺﾋﾟｰできません。\nﾌｧｲﾙ名を変えるか、ほかのﾄﾞﾗｲﾌﾞを指定してください。",
                  m_strFileName.c_str(), dos::ToUpperAscii((*entry)[2]));
    ui::MessageBeep(ui::MB_ICONQUESTION);
    ui::AfxMessageBox(message, ui::MB_OK);
    return true;
}
