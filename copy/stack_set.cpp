#include "copy/stack_set.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/dos/code_page.h"
#include "platform/dos/directory.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "run/copy_info.h"

bool StackSetReplacement::Confirm(char letter)
{
    const char drive = dos::ToUpperAscii(letter);
    std::vector<int> media;
    CopyInfoRecord first{};
    int firstNumber = 0;
    for (const int number : dos::MediaOnStack(drive)) {
        CopyInfoRecord record{};
        if (!dos::InsertMedium(drive, number) || !PeekCopyInfoFile(drive, record)) {
            continue;
        }
        if (media.empty()) {
            first = record;
            firstNumber = number;
        }
        if (record.dwSetIdentity == first.dwSetIdentity && CopyInfoFileName(record) == CopyInfoFileName(first)) {
            media.push_back(number);
        }
    }
    if (media.empty()) {
        return true;
    }
    // The set's date is its piece's on the first of its media.
    dos::InsertMedium(drive, firstNumber);
    const std::string name(CopyInfoFileName(first));
    const std::string piece = std::string(1, drive) + ":\\" + name;
    char date[32] = "";
    dos::find_t found;
    if (dos::_dos_findfirst(piece.c_str(), 0, &found) == 0) {
        std::snprintf(date, sizeof date, "、%04d/%02d/%02d %02d:%02d", 1980 + (found.wr_date >> 9),
                      (found.wr_date >> 5) & 0x0F, found.wr_date & 0x1F, found.wr_time >> 11,
                      (found.wr_time >> 5) & 0x3F);
    }
    dos::InsertMedium(drive, 1);
    char question[400];
    std::snprintf(question, sizeof question,
                  "ﾄﾞﾗｲﾌﾞ[%c:]には ﾌｧｲﾙ[%s]のｾｯﾄ (%d 枚%s) が入っています。\n新しいｾｯﾄで置き換えますか？", drive,
                  name.c_str(), static_cast<int>(media.size()), date);
    if (ui::AfxMessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES) {
        return false;
    }
    letter_ = drive;
    media_ = std::move(media);
    return true;
}

bool StackSetReplacement::Replaces(char letter, int number) const
{
    return letter_ != 0 && dos::ToUpperAscii(letter) == letter_ &&
           std::find(media_.begin(), media_.end(), number) != media_.end();
}

void StackSetReplacement::RemoveUnused(int lastNumber) const
{
    for (const int number : media_) {
        if (number > lastNumber) {
            dos::RemoveStackMedium(letter_, number);
        }
    }
}

std::string SetPlaceLine(char letter)
{
    const std::optional<dos::Drive> drive = dos::FindDrive(letter);
    if (!drive || drive->media == dos::MediaKind::Directory) {
        return std::string();
    }
    return "\nﾌｫﾙﾀﾞ: " + dos::Utf8ToCp932(drive->mediaRoot).value_or(drive->mediaRoot);
}
