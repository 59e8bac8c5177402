/*
 * Reads the record on the drive's medium and refuses it when identity, number and CRC agree.
 */
#include "copy/own_medium.h"

#include <cstdio>

#include "run/copy_info.h"
#include "run/run_steps.h"

bool RefuseOwnMedium(char drive, std::uint32_t identity, int diskNumber)
{
    CopyInfoRecord record;
    // With diskNumber 3, disks 1 and 2 are refused; disk 3 itself passes.
    if (!PeekCopyInfoFile(drive, record) || record.dwSetIdentity != identity || record.nDiskNo >= diskNumber ||
        !CopyInfoCrcRecorded(record)) {
        return false;
    }
    char message[160];
    std::snprintf(message, sizeof message, "このﾒﾃﾞｨｱはｺﾋﾟｰ中のｾｯﾄの %d 枚目です。別のﾒﾃﾞｨｱを入れてください。",
                  static_cast<int>(record.nDiskNo));
    AlertAndTell(message);
    return true;
}
