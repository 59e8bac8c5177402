/*
 * Copies values between a dialog's controls and variables. m_bSaveAndValidate gives the direction:
 * true reads the control into the variable, false sets the control from it.
 */
#include "platform/ui/data_exchange.h"

#include "platform/dos/code_page.h"
#include "platform/ui/window_system.h"

namespace ui {

void DDX_Check(CDataExchange* pDX, int id, int& value)
{
    WindowSystem& windows = WindowSystem::Current();
    HWND dialog = pDX->m_pDlgWnd->GetSafeHwnd();
    if (pDX->m_bSaveAndValidate) {
        value = windows.IsDlgButtonChecked(dialog, id) == BST_CHECKED ? 1 : 0;
    } else {
        windows.CheckDlgButton(dialog, id, value != 0 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DDX_CBString(CDataExchange* pDX, int id, std::string& value)
{
    WindowSystem& windows = WindowSystem::Current();
    HWND dialog = pDX->m_pDlgWnd->GetSafeHwnd();
    if (pDX->m_bSaveAndValidate) {
        int selected = windows.GetCurSel(dialog, id);
        value = selected == CB_ERR ? std::string() : windows.GetItemText(dialog, id, selected).value_or(std::string());
        return;
    }
    // An empty value would match the start of any item and select the first one.
    if (value.empty()) {
        return;
    }
    int count = windows.GetCount(dialog, id);
    for (int index = 0; index < count; ++index) {
        std::string item = windows.GetItemText(dialog, id, index).value_or(std::string());
        // The first item that starts with value wins, ignoring case: "ab" selects "ABC" even if
        // "ab" comes later. Without a match the selection stays as it was.
        if (item.size() >= value.size() &&
            dos::EqualsIgnoringCase(std::string_view(item).substr(0, value.size()), value)) {
            windows.SetCurSel(dialog, id, index);
            return;
        }
    }
}

} // namespace ui
