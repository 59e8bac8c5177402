/*
 * Mounts the drive's medium first and only then asks for the numbered one; a failure at either
 * step shows one message box and returns 0.
 */
#include "run/asked_medium.h"

#include <cstdio>

#include "platform/dos/media_stack.h"
#include "platform/dos/removable_media.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"

int InsertAskedMedium(char drive, int number)
{
    char message[160];
    // Indexed by MountMedium's result, so the order must follow that enum's values; the null at 0
    // lets the run go on to InsertMedium.
    const char* const reasons[] = {nullptr, "ﾄﾞﾗｲﾌﾞ[%c:]にﾒﾃﾞｨｱが入っていません。",
                                   "ﾄﾞﾗｲﾌﾞ[%c:]のﾒﾃﾞｨｱにはﾌｧｲﾙｼｽﾃﾑがありません。",
                                   "ﾄﾞﾗｲﾌﾞ[%c:]のﾒﾃﾞｨｱをﾏｳﾝﾄできません。"};
    if (const char* reason = reasons[static_cast<int>(dos::MountMedium(drive))]) {
        std::snprintf(message, sizeof message, reason, dos::ToUpperAscii(drive));
        ui::AfxMessageBox(message, ui::MB_OK);
        return 0;
    }
    if (dos::InsertMedium(drive, number)) {
        return 1;
    }
    // Both texts take the drive letter and then the number, so one argument list serves either;
    // number 3 names DISK03.IMG.
    std::snprintf(message, sizeof message,
                  dos::RefusedForeignImage(drive)
                      ? "ﾄﾞﾗｲﾌﾞ[%c:]の DISK%02d.IMG はこのﾄﾞﾗｲﾌﾞのﾌﾛｯﾋﾟｰの FAT12 "
                        "ｲﾒｰｼﾞではないため使えません。ﾌｧｲﾙはそのままです。"
                      : "ﾄﾞﾗｲﾌﾞ[%c:]に %d 枚目のﾒﾃﾞｨｱを用意できません。ﾄﾞﾗｲﾌﾞのﾌｫﾙﾀﾞに書き込めるか確かめてください。",
                  dos::ToUpperAscii(drive), number);
    ui::AfxMessageBox(message, ui::MB_OK);
    return 0;
}
