#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/ui/services.h"

namespace ui {

int DlgDirListComboBox(HWND dialog, std::string_view /*pattern*/, int id, int pathStaticId, UINT attribute)
{
    if ((attribute & DDL_DRIVES) == 0 || !IsWindow(dialog)) {
        return 0;
    }
    ComboBoxResetContent(dialog, id);
    for (const dos::Drive& drive : dos::CurrentDrives()) {
        char entry[] = "[-a-]";
        entry[2] = static_cast<char>(drive.letter - 'A' + 'a');
        if (ComboBoxAddString(dialog, id, entry) == CB_ERR) {
            return 0;
        }
    }
    if (pathStaticId != 0) {
        SetDlgItemText(dialog, pathStaticId, dos::GetCurrentDirectory(0).value_or(std::string()));
    }
    return 1;
}

int DlgDirSelectComboBox(HWND dialog, std::string& selection, int id)
{
    selection.clear();
    std::optional<std::string> text = ComboBoxGetLBText(dialog, id, ComboBoxGetCurSel(dialog, id));
    if (!text || text->size() != 5 || text->compare(0, 2, "[-") != 0 || text->compare(3, 2, "-]") != 0) {
        return 0;
    }
    selection = std::string(1, (*text)[2]) + ":";
    return 1;
}

unsigned GetDriveType(int drive)
{
    return dos::GetDriveType(drive);
}

} // namespace ui
