#include "platform/dos/code_page.h"
#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/medium_geometry.h"
#include "platform/ui/services.h"

namespace ui {
namespace {

// What kind of drive it is: fixed, a virtual floppy or medium, a medium of the machine's media
// service with its label and file system (and whether it is mounted yet, or that it has none), a
// USB hard disk of the service named as such, another removable medium under the name of its mount
// point.
std::string DriveKind(const dos::Drive& drive)
{
    if (drive.type == dos::DriveType::Fixed) {
        return "固定ﾃﾞｨｽｸ";
    }
    if (drive.capacity) {
        return dos::GeometryOf(*drive.capacity).floppyKilobytes != 0 ? "仮想ﾌﾛｯﾋﾟｰ" : "仮想ﾒﾃﾞｨｱ";
    }
    if (drive.noMedium) {
        return "ﾘﾑｰﾊﾞﾌﾞﾙ ﾄﾞﾗｲﾌﾞ (ﾒﾃﾞｨｱなし)";
    }
    const std::string& name =
        drive.mediumId.empty() ? drive.hostRoot.substr(drive.hostRoot.rfind('/') + 1) : drive.label;
    const bool disk = !drive.mediumId.empty() && drive.removableKind == dos::RemovableDriveKind::Disk;
    std::string kind =
        (disk ? "USB ﾊｰﾄﾞﾃﾞｨｽｸ「" : "ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「") + dos::Utf8ToCp932(name).value_or(std::string()) + "」";
    if (drive.mediumId.empty()) {
        return kind;
    }
    if (!drive.hasFileSystem) {
        return kind + " (ﾌｧｲﾙｼｽﾃﾑなし)";
    }
    return kind + " (" + drive.fileSystem + (drive.hostRoot.empty() ? ", 未ﾏｳﾝﾄ)" : ")");
}

// What the drive list says of a drive where the pointer rests on its entry: its kind, its host
// directory (for a stack, the folder of the medium the open prompt asks for, or else of the one it
// holds), a write-protect tab, its free space.
std::string DriveTip(const dos::Drive& drive)
{
    std::string tip = std::string(1, drive.letter) + ": " + DriveKind(drive);
    if (const std::optional<std::string> place = dos::Utf8ToCp932(dos::PlaceOfAskedMedium(drive));
        place && !place->empty()) {
        tip += "\n場所: " + *place;
    }
    if (drive.writeProtected) {
        tip += "\n書き込み禁止";
    }
    dos::diskfree_t space;
    if (!drive.hostRoot.empty() && dos::_dos_getdiskfree(static_cast<unsigned>(drive.letter - 'A' + 1), &space) == 0) {
        tip +=
            "\n空き容量: " + GroupedDigits(space.avail_clusters * space.sectors_per_cluster * space.bytes_per_sector) +
            " ﾊﾞｲﾄ";
    }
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
        ComboBoxSetItemTip(dialog, id, index, DriveTip(drive), drive.type == dos::DriveType::Fixed);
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

std::string GroupedDigits(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

unsigned GetDriveType(int drive)
{
    return dos::GetDriveType(drive);
}

} // namespace ui
