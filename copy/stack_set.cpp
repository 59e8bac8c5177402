#include "copy/stack_set.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/dos/code_page.h"
#include "platform/dos/directory.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/media_stack.h"
#include "platform/dos/sjis.h"
#include "platform/ui/services.h"
#include "run/copy_info.h"

namespace {

// The set a stack or images drive holds: the numbers of its media, the record of the first of them
// and its piece's date, and every record's bytes, which tell whether the drive still holds the same
// set later.
struct StackSurvey {
    std::vector<int> media;
    CopyInfoRecord first{};
    char date[32] = "";
    std::string records;
};

StackSurvey SurveyStack(char drive)
{
    StackSurvey survey;
    int firstNumber = 0;
    for (const int number : dos::MediaOnStack(drive)) {
        CopyInfoRecord record{};
        if (!dos::InsertMedium(drive, number) || !PeekCopyInfoFile(drive, record)) {
            continue;
        }
        if (survey.media.empty()) {
            survey.first = record;
            firstNumber = number;
        }
        if (record.dwSetIdentity == survey.first.dwSetIdentity &&
            CopyInfoFileName(record) == CopyInfoFileName(survey.first)) {
            survey.media.push_back(number);
            std::uint8_t bytes[kCopyInfoBytes];
            EncodeCopyInfo(record, bytes);
            survey.records.append(reinterpret_cast<const char*>(bytes), kCopyInfoBytes);
        }
    }
    if (survey.media.empty()) {
        return survey;
    }
    // The set's date is its piece's on the first of its media.
    dos::InsertMedium(drive, firstNumber);
    const std::string piece = std::string(1, drive) + ":\\" + std::string(CopyInfoFileName(survey.first));
    dos::find_t found;
    if (dos::_dos_findfirst(piece.c_str(), 0, &found) == 0) {
        std::snprintf(survey.date, sizeof survey.date, "、%04d/%02d/%02d %02d:%02d", 1980 + (found.wr_date >> 9),
                      (found.wr_date >> 5) & 0x0F, found.wr_date & 0x1F, found.wr_time >> 11,
                      (found.wr_time >> 5) & 0x3F);
    }
    dos::InsertMedium(drive, 1);
    return survey;
}

bool SameSet(const StackSurvey& one, const StackSurvey& other)
{
    return one.media == other.media && one.records == other.records && std::strcmp(one.date, other.date) == 0;
}

} // namespace

bool StackSetReplacement::Confirm(char letter)
{
    const char drive = dos::ToUpperAscii(letter);
    // A set exchanged on the drive while the question is shown is asked about again: the answer
    // holds only for the set it named.
    for (StackSurvey survey = SurveyStack(drive);;) {
        if (survey.media.empty()) {
            return true;
        }
        char question[400];
        std::snprintf(question, sizeof question,
                      "ﾄﾞﾗｲﾌﾞ[%c:]には ﾌｧｲﾙ[%s]のｾｯﾄ (%d 枚%s) が入っています。\n新しいｾｯﾄで置き換えますか？", drive,
                      std::string(CopyInfoFileName(survey.first)).c_str(), static_cast<int>(survey.media.size()),
                      survey.date);
        const bool replace =
            ui::AfxMessageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) == ui::IDYES;
        StackSurvey now = SurveyStack(drive);
        if (!SameSet(survey, now)) {
            survey = std::move(now);
            continue;
        }
        if (!replace) {
            return false;
        }
        letter_ = drive;
        media_ = std::move(survey.media);
        first_ = survey.first;
        return true;
    }
}

bool StackSetReplacement::Replaces(char letter, int number) const
{
    if (letter_ == 0 || dos::ToUpperAscii(letter) != letter_ ||
        std::find(media_.begin(), media_.end(), number) == media_.end()) {
        return false;
    }
    // The drive holds that medium of the set still: another one put in its place is asked about.
    return HoldsReplacedSet(letter_);
}

void StackSetReplacement::RemoveUnused(int lastNumber) const
{
    // Only what still holds the replaced set goes: a medium put in a number's place since the
    // question is not the one the user agreed to replace.
    std::vector<int> unused;
    for (const int number : media_) {
        if (number > lastNumber && dos::InsertMedium(letter_, number) && HoldsReplacedSet(letter_)) {
            unused.push_back(number);
        }
    }
    dos::InsertMedium(letter_, lastNumber);
    for (const int number : unused) {
        dos::RemoveStackMedium(letter_, number);
    }
}

bool StackSetReplacement::HoldsReplacedSet(char letter) const
{
    CopyInfoRecord record{};
    return PeekCopyInfoFile(letter, record) && record.dwSetIdentity == first_.dwSetIdentity &&
           CopyInfoFileName(record) == CopyInfoFileName(first_);
}

std::string SetPlaceLine(char letter)
{
    const std::optional<dos::Drive> drive = dos::FindDrive(letter);
    if (!drive || drive->media == dos::MediaKind::Directory) {
        return std::string();
    }
    return "\nﾌｫﾙﾀﾞ: " + dos::Utf8ToCp932(drive->mediaRoot).value_or(drive->mediaRoot);
}
