#include "dostool/native/native_repair.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "dostool/kvt_core.h"
#include "dostool/native/console.h"
#include "platform/dos/media_stack.h"
#include "platform/language/user_text.h"
#include "recovery/medium_repair.h"

namespace kvt_native {
namespace {

// The dialogue follows the tool's disk prompts: the same keys, and the messages on a line of their
// own with two beeps.
constexpr const char* kPrompt = "\n\n %c:ドライブに %d 枚目のディスクの代わりにする空のディスクを入れてください。";
constexpr const char* kPromptReady = "\n\n準備ができたらリターンキーかスペースを押して下さい。 ";
constexpr const char* kPromptDrive = "\nA～Zキーを押した場合は書き込むドライブを変更できます。 ";
constexpr const char* kPromptSkip = "\nこのディスクを書き込まない場合は * キーを押して下さい。 ";
constexpr const char* kWritten = "%d 枚目のディスクを書き込みました。";
constexpr const char* kSkipped = "%d 枚目のディスクは書き込みませんでした。";
constexpr const char* kNotEmpty = "このディスクにはセットのファイルがあります。空のディスクを入れてください。";
constexpr const char* kFull = "このディスクには空きが足りません。%lld バイトの空きがあるディスクを入れてください。";
constexpr const char* kFailed = "このディスクに正しく書き込めませんでした。別のディスクを入れてください。";
constexpr const char* kNoMedium = "%c:ドライブに %d 枚目のディスクを用意できません。";
constexpr const char* kEndOfInput = "入力が終わったため、ディスクの書き込みを中止します。";
constexpr const char* kNothingLost = "作り直したディスクがないため、書き込むディスクはありません。";
constexpr int kSkipKey = '*';

void Print(const std::string& text)
{
    Console::Write(text.c_str(), static_cast<int>(text.size()));
}

void Say(const std::string& japanese)
{
    Print(language::UserText(japanese));
}

void ShowMessage(const std::string& japanese)
{
    Print("\n");
    Say(japanese);
    Print("\n\n\a\a");
}

template <typename... Arguments> std::string Formatted(const char* format, Arguments... arguments)
{
    char text[512];
    std::snprintf(text, sizeof text, format, arguments...);
    return text;
}

// What the user chose at a disk's prompt.
enum class Answer { Write, OtherDrive, Skip, EndOfInput };

// Asks for the disk that takes disk's place in drive; a letter key names another drive.
Answer AskForDisk(char& drive, int disk)
{
    Print("\a");
    Say(Formatted(kPrompt, drive, disk));
    Say(kPromptReady);
    Say(kPromptDrive);
    Say(kPromptSkip);
    Console::DiscardTypedAhead();
    const int key = Console::ReadKeyWithEcho();
    Print("\n");
    if (key == kvt::kEndOfInput) {
        return Answer::EndOfInput;
    }
    if (key == kSkipKey) {
        return Answer::Skip;
    }
    if ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')) {
        drive = static_cast<char>(std::toupper(key));
        return Answer::OtherDrive;
    }
    return Answer::Write;
}

// The message for a write's result; true once the disk is written.
bool Report(RepairResult result, int disk, const RecoveryRecord& record)
{
    switch (result) {
    case RepairResult::Written:
        ShowMessage(Formatted(kWritten, disk));
        return true;
    case RepairResult::NotEmpty:
        ShowMessage(kNotEmpty);
        break;
    case RepairResult::Full:
        ShowMessage(Formatted(kFull, static_cast<long long>(record.EntryOfDisk(disk).length)));
        break;
    case RepairResult::Failed:
        ShowMessage(kFailed);
        break;
    }
    return false;
}

} // namespace

void WriteReplacements(const LostMedia& lost, int output, char drive)
{
    const std::vector<LostMedia::LostDisk> disks = lost.LostDisks();
    if (disks.empty()) {
        ShowMessage(kNothingLost);
        return;
    }
    // The tool keeps the drive letter as the user typed it.
    drive = static_cast<char>(std::toupper(static_cast<unsigned char>(drive)));
    for (const LostMedia::LostDisk& disk : disks) {
        const RecoveryRecord& record = *lost.RecordOfDisk(disk.disk);
        for (;;) {
            // A drive that exchanges its own media gives the replacement the lost disk's place,
            // in the drive named last.
            if (!dos::InsertMedium(drive, disk.disk)) {
                ShowMessage(Formatted(kNoMedium, drive, disk.disk));
                return;
            }
            const Answer answer = AskForDisk(drive, disk.disk);
            if (answer == Answer::OtherDrive) {
                continue;
            }
            if (answer == Answer::EndOfInput) {
                ShowMessage(kEndOfInput);
                return;
            }
            if (answer == Answer::Skip) {
                ShowMessage(Formatted(kSkipped, disk.disk));
                break;
            }
            if (Report(WriteReplacementMedium(drive, output, disk.offset, record, disk.disk, nullptr), disk.disk,
                       record)) {
                break;
            }
        }
    }
}

} // namespace kvt_native
