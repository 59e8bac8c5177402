/*
 * Checks that a run's source and destination lie apart and that no other run holds its medium,
 * telling the user when not. The results run opposite ways: true from RefuseSameDrive stops the
 * run, false from TakeMedium does.
 */
#include "run/medium_guard.h"

#include <cstdio>

#include "platform/dos/disk.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/places.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"

bool RefuseSameDrive(char drive, const char* path)
{
    if (dos::ToUpperAscii(drive) != dos::ToUpperAscii(path[0]) && !dos::DriveRootHolds(drive, path)) {
        return false;
    }
    ui::AfxMessageBox("ｺﾋﾟｰ元とｺﾋﾟｰ先に同じﾄﾞﾗｲﾌﾞは指定できません。", ui::MB_OK);
    return true;
}

bool TakeMedium(dos::MediumLock& lock, const char* directory)
{
    const char drive = dos::ToUpperAscii(directory[0]);
    const char root[] = {drive, ':', '\\', '\0'};
    // GetDriveType counts drives from 0, so C is 2; the letter must be upper case by here.
    const bool removable = dos::GetDriveType(drive - 'A') == static_cast<unsigned>(dos::DriveType::Removable);
    if (lock.Take(removable ? root : directory) != dos::LockResult::Busy) {
        return true;
    }
    char message[128];
    std::snprintf(message, sizeof message, "ﾄﾞﾗｲﾌﾞ[%c:]のﾒﾃﾞｨｱには他の Parvolin が書き込んでいます。",
                  dos::ToUpperAscii(drive));
    ui::AfxMessageBox(message, ui::MB_OK);
    return false;
}
