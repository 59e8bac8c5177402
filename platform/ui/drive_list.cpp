#include "platform/dos/code_page.h"
#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/ui/services.h"

namespace ui {
namespace {

// What the drive list says of a medium of the machine's media service: its label (when it has a
// code page 932 form) and file system, and whether it is mounted yet. Empty for other drives.
std::string DriveTip(const dos::Drive& drive)
{
    if (drive.mediumId.empty()) {
        return {};
    }
    std::string tip = dos::Utf8ToCp932(drive.label).value_or(std::string());
    tip += tip.empty() ? "(" : " (";
    tip += drive.fileSystem;
    tip += drive.hostRoot.empty() ? ", 未ﾏｳﾝﾄ)" : ")";
    return tip;
}

} // namespace

int DlgDirListComboBox(HWND dialog, std::string_view /*pattern*/, int id, int pathStaticId, UINT attribute)
{
    if ((attribute & DDL_DRIVES) == 0 || !IsWindow(dialog)) {
        return 0;
    }
    ComboBoxResetContent(dialog, id);
    for (const dos::Drive& drive : dos::CurrentDrives()) {
        char entry[] = "[-a-]";
        entry[2] = static_cast<char>(drive.letter - 'A' + 'a');
        const int index = ComboBoxAddString(dialog, id, entry);
        if (index == CB_ERR) {
            return 0;
        }
        if (const std::string tip = DriveTip(drive); !tip.empty()) {
            ComboBoxSetItemTip(dialog, id, index, tip);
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
