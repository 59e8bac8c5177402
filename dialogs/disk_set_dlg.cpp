/*
 * Prompts for the next medium and passes the drive on through CurrentDrive, which OnInitDialog,
 * OnRespecify and the parameter dialog share. The caller sets DiskNumber and the recovery fields
 * before the dialog runs, since the text is built once at opening. The drive entry reaches
 * m_strDrive through the exchange on OK.
 */
#include "dialogs/disk_set_dlg.h"

#include <cstdio>

#include "dialogs/copy_options_members.h"
#include "dialogs/copy_param_dlg.h"
#include "dialogs/drive_list.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "program/program_values.h"

CDiskSetDlg::CDiskSetDlg() : CDialog(IDD) {}

const ui::MessageMap* CDiskSetDlg::GetMessageMap() const
{
    static const ui::MessageMapEntry entries[] = {
        ui::OnCommand(IDC_RESPECIFY, &CDiskSetDlg::OnRespecify),
    };
    static const ui::MessageMap map{CDialog::GetMessageMap(), entries};
    return &map;
}

void CDiskSetDlg::DoDataExchange(ui::CDataExchange* pDX)
{
    ui::DDX_CBString(pDX, IDC_DRIVE, m_strDrive);
}

bool CDiskSetDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Recovery media need DiskNumber of 1 or more too, otherwise the template's text stays. With
    // number 2, count 3 and one group the prompt shows 2/3.
    if (DiskNumber >= 1) {
        SetWindowText("コピーするディスクのセット");
        char text[100];
        if (m_nRecoveryNumber == 0) {
            std::snprintf(text, sizeof text, "%d枚目のﾃﾞｨｽｸを指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。", DiskNumber);
        } else if (m_nGroupCount <= 1) {
            std::snprintf(text, sizeof text, "回復用ﾃﾞｨｽｸ %d/%d を指定のﾄﾞﾗｲﾌﾞにｾｯﾄして下さい。", m_nRecoveryNumber,
                          m_nRecoveryCount);
        } else {
            std::snprintf(text, sizeof text, "ｸﾞﾙｰﾌﾟ%d/%dの回復用ﾃﾞｨｽｸ %d/%d をｾｯﾄして下さい。", m_nGroup,
                          m_nGroupCount, m_nRecoveryNumber, m_nRecoveryCount);
        }
        SetDlgItemText(IDC_TEXT, text);
    }
    FillDriveCombo(*this, IDC_DRIVE);
    SelectDriveEntry(*this, IDC_DRIVE, dos::ToUpperAscii(static_cast<char>(CurrentDrive)));
    return true;
}

void CDiskSetDlg::OnOK()
{
    if (DriveEntryChosen(*this, IDC_DRIVE)) {
        CDialog::OnOK();
    }
}

void CDiskSetDlg::OnRespecify()
{
    CCopyParamDlg parameters;
    std::string selection;
    ui::DlgDirSelectComboBox(m_hWnd, selection, IDC_DRIVE);
    // Set before the parameter dialog runs, because that dialog preselects CurrentDrive. With 0 it
    // finds no entry to select.
    CurrentDrive = selection.empty() ? 0 : selection[0];

    SetDialogOptions(parameters, ReadCopyOptions());
    if (parameters.DoModal() != ui::IDOK) {
        return;
    }
    m_chosenOptions = DialogOptions(parameters);
    // The chosen options stay in m_chosenOptions even when storing them fails; the flag records
    // the failure.
    m_bChosenOptionsStored = StoreCopyOptions(m_chosenOptions);

    // The parameter dialog's OK always carries a drive entry.
    CurrentDrive = parameters.m_strDrive[2];
    // From [-b-] CurrentDrive becomes b, and B is looked up here. m_strDrive follows only on OK.
    SelectDriveEntry(*this, IDC_DRIVE, dos::ToUpperAscii(static_cast<char>(CurrentDrive)));
}
