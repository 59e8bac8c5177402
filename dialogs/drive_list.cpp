/*
 * Fills, preselects and tests a dialog's drive list, working on the control directly by window
 * handle and ID. Fill the list before selecting, as the search sees only entries already there.
 */
#include "dialogs/drive_list.h"

#include "platform/dos/sjis.h"
#include "platform/ui/services.h"

void FillDriveCombo(ui::CWnd& dialog, int comboId)
{
    if (ui::DlgDirListComboBox(dialog.GetSafeHwnd(), "*.*", comboId, 0, ui::DDL_DRIVES) == 0) {
        ui::AfxMessageBox("ﾄﾞﾗｲﾌﾞの設定ができませんでした。", ui::MB_OK);
    }
}

void SelectDriveEntry(ui::CWnd& dialog, int comboId, char letter)
{
    const ui::HWND hwnd = dialog.GetSafeHwnd();
    const int count = ui::ComboBoxGetCount(hwnd, comboId);
    for (int index = 0; index < count; ++index) {
        const std::optional<std::string> entry = ui::ComboBoxGetLBText(hwnd, comboId, index);
        // The size test guards the third character: [-c-] gives c, upper-cased to C. Shorter or
        // unreadable entries are skipped.
        if (entry && entry->size() > 2 && dos::ToUpperAscii((*entry)[2]) == letter) {
            ui::ComboBoxSetCurSel(hwnd, comboId, index);
            return;
        }
    }
}

bool DriveEntryChosen(ui::CWnd& dialog, int comboId)
{
    if (ui::ComboBoxGetCurSel(dialog.GetSafeHwnd(), comboId) != ui::CB_ERR) {
        return true;
    }
    ui::MessageBeep(ui::MB_OK);
    return false;
}
