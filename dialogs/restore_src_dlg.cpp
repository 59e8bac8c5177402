#include "dialogs/restore_src_dlg.h"

#include <cstdio>

#include "dialogs/drive_list.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"
#include "program/program_values.h"
#include "settings/settings.h"

CRestoreSrcDlg::CRestoreSrcDlg() : CDialog(IDD) {}

void CRestoreSrcDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    ui::DDX_CBString(pDX, IDC_DRIVE_LIST, m_strDrive);
}

bool CRestoreSrcDlg::OnInitDialog()
{
    // The exchange runs while the list is still empty, so an earlier choice selects nothing.
    CDialog::OnInitDialog();
    if (DiskNumber > 0) {
        char prompt[128];
        std::snprintf(prompt, sizeof prompt, "%d枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。", DiskNumber);
        SetWindowText("復元メディアのセット");
        SetDlgItemText(IDC_PROMPT, m_strPrompt.empty() ? prompt : m_strPrompt.c_str());
    }
    FillDriveCombo(*this, IDC_DRIVE_LIST);
    char saved[256];
    ReadSetting(kSectionRest, kKeySourceDrive, kNoSavedDrive, saved);
    SelectDriveEntry(*this, IDC_DRIVE_LIST, ResolveSavedDrive(saved));
    // The platform puts the focus on the first control.
    ui::WindowSystem::Current().SetFocusToDlgItem(m_hWnd, ui::IDOK);
    return true;
}

void CRestoreSrcDlg::OnOK()
{
    if (!UpdateData(true)) {
        return;
    }
    // Without a drive the restore would have no drive to read from: the dialog stays open.
    if (m_strDrive.size() < 3) {
        ui::AfxMessageBox("ﾄﾞﾗｲﾌﾞを指定して下さい。", ui::MB_OK);
        return;
    }
    EndDialog(ui::IDOK);
}
