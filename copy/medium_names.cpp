/*
 * Decides whether a file name can be used on the file system behind a DOS drive letter, and tells
 * the user when it cannot. The drive is looked up first, and names are checked only if it is a
 * FAT, exFAT or NTFS kind. The first rule broken picks the message, so one call shows at most one
 * box.
 */
#include "copy/medium_names.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <sys/vfs.h>

#include "platform/dos/code_page.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"

namespace {

// The kernel's magic numbers of the FAT, exFAT and NTFS (ntfs3) file systems.
constexpr long kFatMagic = 0x4d44;
constexpr long kExfatMagic = 0x2011BAB0;
constexpr long kNtfsMagic = 0x5346544e;

bool TakesWindowsNamesOnly(const dos::Drive& drive)
{
    for (const char* kind : {"vfat", "msdos", "fat", "exfat", "ntfs", "ntfs3"}) {
        if (drive.fileSystem == kind) {
            return true;
        }
    }
    // Reached when the recorded type matches none of the names above, an empty one included; the
    // kernel is then asked about the host directory. If it cannot answer, the drive counts as
    // unrestricted.
    struct statfs status {};
    if (drive.hostRoot.empty() || statfs(drive.hostRoot.c_str(), &status) != 0) {
        return false;
    }
    return status.f_type == kFatMagic || status.f_type == kExfatMagic || status.f_type == kNtfsMagic;
}

bool IsDeviceName(std::string_view name)
{
    // Cut at the first dot, so "nul.tar.gz" gives "NUL" and is a device name, while "COM10" keeps
    // five characters and is not.
    const std::string base = dos::ToUpperCp932(name.substr(0, name.find('.')));
    for (const char* device : {"CON", "PRN", "AUX", "NUL"}) {
        if (base == device) {
            return true;
        }
    }
    return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) && base[3] >= '1' && base[3] <= '9';
}

} // namespace

bool RefuseNameOnMedium(char letter, const char* name)
{
    const char drive = dos::ToUpperAscii(letter);
    const std::optional<dos::Drive> found = dos::FindDrive(drive);
    // An unknown drive refuses nothing here.
    if (!found || !TakesWindowsNamesOnly(*found)) {
        return false;
    }
    // Judged on the host's form of the name: a double-byte character's second byte may look like
    // one of the characters refused, and is none.
    const std::string host = dos::Cp932ToUtf8(name).value_or(std::string());
    const char* kind = found->fileSystem.empty() ? "FAT/NTFS" : found->fileSystem.c_str();
    char message[400];
    const auto refused = std::find_if(host.begin(), host.end(), [](char c) {
        // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative and
        // pass for control characters.
        return static_cast<unsigned char>(c) < 0x20 ||
               std::string_view("<>:\"/\\|?*").find(c) != std::string_view::npos;
    });
    if (refused != host.end()) {
        const char shown[] = {static_cast<unsigned char>(*refused) < 0x20 ? ' ' : *refused, '\0'};
        std::snprintf(message, sizeof message,
                      "ﾌｧｲﾙ名[%s]の文字「%s」は、ﾄﾞﾗｲﾌﾞ[%c:]のﾌｧｲﾙｼｽﾃﾑ(%s)では使えません。別のﾒﾃﾞｨｱを入れてください。",
                      name, shown, drive, kind);
    } else if (IsDeviceName(name)) {
        std::snprintf(message, sizeof message,
                      "ﾌｧｲﾙ名[%s]は装置名なので、ﾄﾞﾗｲﾌﾞ[%c:]のﾌｧｲﾙｼｽﾃﾑ(%s)では使えません。別のﾒﾃﾞｨｱを入れてください。",
                      name, drive, kind);
    } else if (!host.empty() && (host.back() == '.' || host.back() == ' ')) {
        // Only the last character counts: "a.b" passes, "a.b." does not. A name that could not be
        // converted leaves host empty, and back() must not be called on that.
        std::snprintf(
            message, sizeof message,
            "ﾌｧｲﾙ名[%s]は末尾が「%c」なので、ﾄﾞﾗｲﾌﾞ[%c:]のﾌｧｲﾙｼｽﾃﾑ(%s)では使えません。別のﾒﾃﾞｨｱを入れてください。",
            name, host.back(), drive, kind);
    } else {
        return false;
    }
    ui::AfxMessageBox(message, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return true;
}
