#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dostool/kvt_core.h"
#include "dostool/native/console.h"
#include "dostool/native/native_recovery.h"
#include "dostool/native/native_system.h"
#include "drive_help.h"
#include "drive_help_en.h"
#include "platform/dos/code_page.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/terminal_text.h"
#include "platform/language/user_text.h"
#include "program/product_identity.h"

// The native restore tool KVT. Its arguments come in the locale encoding and go to the tool as
// code page 932. Besides the DOS form the tool's rules take ("B:\TEST"), an absolute host path
// of an existing directory is accepted and given to the tool in DOS form through the drive map.
// --help (-h) and --version answer for Linux and restore nothing; "/?" stays the tool's own help.
// --repair, anywhere on the command line, makes the run write a replacement of every disk it
// rebuilt from the recovery disks once the file is restored. Without a destination it shows the
// tool's usage and ends with status 2.

namespace {

// The usage around the drives' section, which comes in each language from its own description.
constexpr const char* kUsageBeforeDrives =
    "使用法: kvt [--repair] 復元先ﾃﾞｨﾚｸﾄﾘ\n"
    "        kvt --help | --version\n"
    "\n"
    "Parvolin で分割ｺﾋﾟｰしたﾒﾃﾞｨｱから元のﾌｧｲﾙを復元します。\n"
    "ﾒﾃﾞｨｱのﾃﾞｨﾚｸﾄﾘ (ふつうはﾒﾃﾞｨｱのﾏｳﾝﾄ先) で起動し、復元したﾌｧｲﾙを書き込むﾃﾞｨﾚｸﾄﾘを\n"
    "指定してください。復元先は / から始まるﾎｽﾄのﾃﾞｨﾚｸﾄﾘか、ﾄﾞﾗｲﾌﾞ名から始まるﾊﾟｽです。\n"
    "ﾃﾞｨﾚｸﾄﾘはあらかじめ作っておいてください。\n"
    "\n"
    "［例］ cd /media/$USER/STICK1 && kvt ~/restored\n"
    "       kvt 'D:\\'\n"
    "\n"
    "1、2、3 ... 枚目のﾃﾞｨｽｸを順に求めます。ﾃﾞｨｽｸを入れたらリターンキーかスペースを、\n"
    "別のﾄﾞﾗｲﾌﾞから読むときはそのﾄﾞﾗｲﾌﾞの A～Z キーを押してください。\n"
    "\n"
    "  --repair     回復用ﾃﾞｨｽｸから作り直したﾃﾞｨｽｸを、復元のあと新しいﾒﾃﾞｨｱに書き込みます。\n"
    "               ｾｯﾄのﾃﾞｨｽｸがそろい、次からは作り直さずに復元できます。復元したﾌｧｲﾙも残ります。\n"
    "  -h, --help   この説明を表示して終了します。\n"
    "  --version    ﾊﾞｰｼﾞｮﾝを表示して終了します。\n"
    "  /?           復元についての説明 (DOS 版 KVT.EXE と同じ) を表示します。\n"
    "\n"
    "ﾄﾞﾗｲﾌﾞ:\n";
constexpr const char* kUsageAfterDrives =
    "\n"
    "終了ｽﾃｰﾀｽ: 復元できたとき 0、ｴﾗｰのとき 1、ｺﾏﾝﾄﾞﾗｲﾝの誤りのとき 2。\n";

constexpr int kExitUsage = 2;

constexpr const char* kVersion = "KVT (Parvolin) " PARVOLIN_VERSION "\n";

constexpr std::string_view kRepairOption = "--repair";

// Answers --help, -h and --version; false for any other command line.
bool AnswerInformationOption(const std::vector<std::string>& given)
{
    if (given.size() != 1) {
        return false;
    }
    const std::string_view option = given[0];
    std::string answer;
    if (option == "--help" || option == "-h") {
        const bool english = language::CurrentLanguage() == language::Language::English;
        answer = language::UserText(kUsageBeforeDrives) + (english ? PARVOLIN_DRIVE_HELP_EN : PARVOLIN_DRIVE_HELP) +
                 language::UserText(kUsageAfterDrives);
    } else if (option == "--version") {
        answer = kVersion;
    } else {
        return false;
    }
    kvt_native::Console::Write(answer.c_str(), static_cast<int>(answer.size()));
    return true;
}

bool IsHostDirectory(const std::string& argument)
{
    struct stat status {};
    return !argument.empty() && argument[0] == '/' && stat(argument.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::optional<std::string> ToolArgument(const std::string& argument)
{
    if (IsHostDirectory(argument)) {
        if (std::optional<std::string> path = dos::HostPathToDos(argument)) {
            return path;
        }
    }
    return kvt_native::Console::ToCp932(argument);
}

// The tool asks for a destination that starts with a drive name; this build takes an absolute
// host path of a directory that exists too. For a destination of neither kind the tool's refusal
// gets a line on standard error that says so, with the argument as it was given.
void ExplainDestination(const std::string& argument)
{
    if (argument.empty() || argument[0] == '/' ? IsHostDirectory(argument)
                                               : argument[0] == '-' || (argument.size() >= 2 && argument[1] == ':')) {
        return;
    }
    const char* problem = argument[0] == '/' ? "]がありません。" : "]は相対ﾊﾟｽです。";
    const auto shown = [](const char* text) { return dos::Cp932ToLocale(language::UserText(text)); };
    std::fprintf(stderr, "KVT: %s%s%s%s\n", shown("復元先[").c_str(), argument.c_str(), shown(problem).c_str(),
                 shown("復元先はﾄﾞﾗｲﾌﾞ名から始まるﾊﾟｽ (D:\\) か、すでにあるﾃﾞｨﾚｸﾄﾘの / から始まるﾊﾟｽで"
                       "指定してください。")
                     .c_str());
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("KVT"));
    kvt_native::Console console;
    language::UseLanguageOfEnvironment();
    std::vector<std::string> given;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] == kRepairOption) {
            kvt_native::WriteReplacementsOfRebuiltDisks();
        } else {
            given.emplace_back(argv[i]);
        }
    }
    if (AnswerInformationOption(given)) {
        return 0;
    }
    if (given.size() == 1 && given[0] != "/?") {
        ExplainDestination(given[0]);
    }
    std::vector<std::string> arguments{"KVT"};
    for (const std::string& text : given) {
        std::optional<std::string> argument = ToolArgument(text);
        if (!argument) {
            std::fprintf(stderr, "KVT: the argument \"%s\" has no code page 932 form\n",
                         dos::TerminalSafe(text).c_str());
            return 1;
        }
        arguments.push_back(std::move(*argument));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    const int status = kvt::RunKvt(kvt_native::NativeSystem(), static_cast<int>(pointers.size()), pointers.data());
    // Without a destination the tool has shown its usage; on Linux that is a usage error.
    return given.empty() ? kExitUsage : status;
}
