#include "copy/destination_clearing.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "dialogs/deleting_dlg.h"
#include "dialogs/pump.h"
#include "platform/dos/directory.h"
#include "platform/dos/disk.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/ui/services.h"

namespace {

// How one level of the walk ended. Lost means the walk could not step back to a parent and no
// longer knows where the drive's current directory stands: no level may touch anything more.
enum class Walk { Finished, Stopped, Lost };

// A path area holds a whole DOS path and its terminating zero.
using PathArea = char[dos::kMaxPath + 1];

char UpperLetter(char letter)
{
    return letter >= 'a' && letter <= 'z' ? static_cast<char>(letter - 'a' + 'A') : letter;
}

bool IsDotEntry(const char* name)
{
    return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
}

bool IsDeletingDialogOpen(const CDeletingDlg* deletingDialog)
{
    return deletingDialog != nullptr && deletingDialog->GetSafeHwnd() != ui::kNoWindow;
}

void ReportNotDeleted()
{
    ui::AfxMessageBox("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙが消去できません。", ui::MB_OK);
}

// path := drive letter, colon, name. false when the whole of it does not fit the area.
bool BuildEntryPath(char letter, const char* name, PathArea& path)
{
    const std::size_t length = std::strlen(name);
    if (2 + length > static_cast<std::size_t>(dos::kMaxPath)) {
        return false;
    }
    path[0] = letter;
    path[1] = ':';
    std::memcpy(path + 2, name, length + 1);
    return true;
}

// Shows the entry about to go, numbered at its level, in the deleting dialog (which a dialog closed
// in the meantime ignores).
void ShowRemoved(CDeletingDlg& deletingDialog, int counter, const char* path)
{
    char progress[dos::kMaxPath + 16];
    std::snprintf(progress, sizeof progress, "%d.%s", counter, path);
    deletingDialog.SetDlgItemText(CDeletingDlg::IDC_ENTRY, progress);
}

Walk ClearLevel(char letter, bool subdirectories, CDeletingDlg* deletingDialog)
{
    int counter = 0;
    PathArea path = {};
    const char parent[] = {letter, ':', '.', '.', '\0'};
    const char pattern[] = {letter, ':', '*', '.', '*', '\0'};

    if (!IsDeletingDialogOpen(deletingDialog)) {
        return Walk::Stopped;
    }
    dos::find_t record;
    if (dos::_dos_findfirst(pattern, dos::_A_SUBDIR, &record) != 0) {
        return Walk::Finished;
    }
    for (bool first = true;; first = false) {
        if (!first) {
            if (dos::_dos_findnext(&record) != 0) {
                return Walk::Finished;
            }
            if (!IsDeletingDialogOpen(deletingDialog)) {
                return Walk::Stopped;
            }
        }
        bool messageStep = false;
        if (record.attrib == dos::_A_SUBDIR) {
            if (subdirectories && !IsDotEntry(record.name)) {
                // A directory that cannot be entered is not cleared: clearing here instead would
                // clear this level a second time.
                if (!BuildEntryPath(letter, record.name, path) || dos::_chdir(path) != 0) {
                    ReportNotDeleted();
                    return Walk::Stopped;
                }
                const Walk nested = ClearLevel(letter, true, deletingDialog);
                if (nested == Walk::Lost) {
                    return Walk::Lost;
                }
                if (dos::_chdir(parent) != 0) {
                    ReportNotDeleted();
                    return Walk::Lost;
                }
                if (nested == Walk::Stopped) {
                    return Walk::Stopped;
                }
                ShowRemoved(*deletingDialog, ++counter, path);
                // A directory that still holds entries the search does not show stays.
                dos::_rmdir(path);
            } else {
                messageStep = !subdirectories;
            }
        } else {
            if (!BuildEntryPath(letter, record.name, path)) {
                ReportNotDeleted();
                return Walk::Stopped;
            }
            ShowRemoved(*deletingDialog, ++counter, path);
            if (dos::_unlink(path) != 0) {
                ReportNotDeleted();
                return Walk::Stopped;
            }
            messageStep = true;
        }
        if (messageStep && !first) {
            PumpOneMessage();
        }
    }
}

} // namespace

int DriveHasFiles(char letter)
{
    const char pattern[] = {UpperLetter(letter), ':', '*', '.', '*', '\0'};
    dos::find_t record;
    return dos::_dos_findfirst(pattern, dos::_A_SUBDIR, &record) == 0 ? 1 : 0;
}

bool RefuseFixedDrive(char letter)
{
    if (dos::GetDriveType(UpperLetter(letter) - 'A') != static_cast<unsigned>(dos::DriveType::Fixed)) {
        return false;
    }
    ui::AfxMessageBox("ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞは固定ﾃﾞｨｽｸです。固定ﾃﾞｨｽｸのﾌｧｲﾙは消去しません。\nｺﾋﾟｰを中止します。", ui::MB_OK);
    return true;
}

int ClearDrive(char letter, int subdirectories, CDeletingDlg* deletingDialog)
{
    const char drive = UpperLetter(letter);
    if (RefuseFixedDrive(drive)) {
        return 0;
    }
    // Kept so that a walk that lost its way can still leave the drive where it found it.
    const std::optional<std::string> start =
        drive >= 'A' && drive <= 'Z' ? dos::GetCurrentDirectory(drive - 'A' + 1) : std::nullopt;
    const Walk walk = ClearLevel(drive, subdirectories == 1, deletingDialog);
    if (walk == Walk::Lost && start) {
        dos::_chdir(start->c_str());
    }
    return walk == Walk::Finished ? 1 : 0;
}
