/*
 * Exchanges the media count with a list whose entry index equals its number.
 */
#include "dialogs/recovery_media_choice.h"

#include <string>

#include "platform/ui/services.h"
#include "settings/settings.h"

void DDX_RecoveryMedia(ui::CDataExchange* pDX, int id, int& count)
{
    const ui::HWND dialog = pDX->m_pDlgWnd->GetSafeHwnd();
    if (pDX->m_bSaveAndValidate) {
        const int selected = ui::ComboBoxGetCurSel(dialog, id);
        // No selection gives a negative index and so 0.
        count = selected >= 0 && selected <= kMaxRecoveryMedia ? selected : 0;
        return;
    }
    // Emptied first, so that a repeated load does not double the entries and break index equals
    // number.
    ui::ComboBoxResetContent(dialog, id);
    for (int number = 0; number <= kMaxRecoveryMedia; ++number) {
        ui::ComboBoxAddString(dialog, id, std::to_string(number));
    }
    ui::ComboBoxSetCurSel(dialog, id, count >= 0 && count <= kMaxRecoveryMedia ? count : 0);
}
