#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "app/command_line.h"
#include "app/module_path.h"
#include "app/pvl_app.h"
#include "app/terminal_command.h"
#include "drive_help.h"
#include "drive_help_en.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/language/user_text.h"
#include "platform/media/udisks_media.h"
#include "platform/script/locale_text.h"
#include "platform/script/script_screen.h"
#include "platform/script/script_text.h"
#include "platform/script/transcript_writer.h"
#include "program/product_identity.h"
#include "program/program_paths.h"
#include "res/program_resources.h"

#ifdef PARVOLIN_WITH_QT
#include "platform/qt/qt_screen_factory.h"
#endif

// PARVOLIN.EXE: the commands copy and restore on the terminal; otherwise the program on the
// scripted screen when PARVOLIN_SCRIPT names a script file (the transcript goes to the file
// PARVOLIN_TRANSCRIPT names, or to standard output), or on the real screen, which needs a desktop
// session. --help (-h) and --version answer on standard output and open no screen; a command line
// that makes no sense ends with status 2 and the usage. Installed, the program keeps its settings in
// the user's configuration directory.

namespace {

constexpr int kExitFailure = 1;
// The script and the program disagreed; the transcript so far shows where.
constexpr int kExitScriptMismatch = 3;

void ComplainInLocale(const std::string& message)
{
    std::cerr << "PARVOLIN.EXE: " << message << '\n';
}

void Complain(const std::string& cp932Message)
{
    ComplainInLocale(script::Cp932ToLocale(language::UserText(cp932Message)));
}

// The usage around the drives' section, which comes in each language from its own description.
constexpr const char* kUsageBeforeDrives =
    "使用法: parvolin [文書ﾌｧｲﾙ]\n"
    "        parvolin copy ﾌｧｲﾙ ﾄﾞﾗｲﾌﾞ [ｵﾌﾟｼｮﾝ]\n"
    "        parvolin restore ﾄﾞﾗｲﾌﾞ ﾃﾞｨﾚｸﾄﾘ [ｵﾌﾟｼｮﾝ]\n"
    "        parvolin verify ﾄﾞﾗｲﾌﾞ [ｵﾌﾟｼｮﾝ]\n"
    "        parvolin --help | --version\n"
    "\n"
    "1つのﾌｧｲﾙを複数のﾒﾃﾞｨｱ (USBﾒﾓﾘ、SDｶｰﾄﾞ、ﾌﾛｯﾋﾟｰ) に分割してｺﾋﾟｰし、\n"
    "分割したﾌｧｲﾙを元のﾌｧｲﾙに復元します。ﾒﾃﾞｨｱはﾄﾞﾗｲﾌﾞ名 A:～Z: で指定します。\n"
    "\n"
    "ｺﾏﾝﾄﾞ (ｳｨﾝﾄﾞｳを開かずに端末で実行します。ｵﾌﾟｼｮﾝは parvolin ｺﾏﾝﾄﾞ --help で表示します):\n"
    "  copy           ﾌｧｲﾙをﾄﾞﾗｲﾌﾞ (A: など) のﾒﾃﾞｨｱに分割してｺﾋﾟｰします。\n"
    "  restore        ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱからﾌｧｲﾙをﾃﾞｨﾚｸﾄﾘに復元します。\n"
    "  verify         ﾄﾞﾗｲﾌﾞのﾒﾃﾞｨｱの組をすべて読んで確かめます (何も書き込みません)。\n"
    "  終了ｺｰﾄﾞ: 0 完了、1 失敗または中止、2 使い方の誤り、3 組が壊れている (verify)、\n"
    "            130 Ctrl+C で中断。\n"
    "\n"
    "  -h, --help     この説明を表示して終了します。\n"
    "  --version      ﾊﾞｰｼﾞｮﾝを表示して終了します。\n"
    "\n"
    "環境変数:\n"
    "  PARVOLIN_DRIVES      ﾄﾞﾗｲﾌﾞ割り当てﾌｧｲﾙ (下の「ﾄﾞﾗｲﾌﾞ」を見てください)。\n"
    "  PARVOLIN_SCRIPT      ｽｸﾘﾌﾟﾄﾌｧｲﾙ。指定するとｳｨﾝﾄﾞｳを開かずにｽｸﾘﾌﾟﾄどおりに操作します。\n"
    "  PARVOLIN_TRANSCRIPT  ｽｸﾘﾌﾟﾄ実行の記録を書き込むﾌｧｲﾙ (省略時は標準出力)。\n"
    "  XDG_CONFIG_HOME      ｲﾝｽﾄｰﾙされたﾌﾟﾛｸﾞﾗﾑの設定の置き場所 (省略時は ~/.config)。\n"
    "  XDG_DATA_HOME        仮想ﾌﾛｯﾋﾟｰの置き場所 (省略時は ~/.local/share)。\n"
    "\n"
    "ﾄﾞﾗｲﾌﾞ:\n";
constexpr const char* kUsageAfterDrives =
    "\n"
    "設定ﾌｧｲﾙ: $XDG_CONFIG_HOME/parvolin/PARVOLIN.INI (ﾋﾞﾙﾄﾞﾂﾘｰでは実行ﾌｧｲﾙと同じﾃﾞｨﾚｸﾄﾘ)\n"
    "詳しくは man parvolin を見てください。\n";

constexpr const char* kVersion = "Parvolin " PARVOLIN_VERSION "\n";

// The command line as a document name in DOS form: a host path on a drive becomes its DOS path;
// anything else is taken as a DOS path as it stands.
std::string DocumentArgument(const std::string& argument)
{
    if (argument.empty()) {
        return {};
    }
    std::error_code error;
    std::filesystem::path host = std::filesystem::absolute(argument, error);
    if (!error && std::filesystem::exists(host, error)) {
        if (std::optional<std::string> dosPath = dos::HostPathToDos(host.string())) {
            return *dosPath;
        }
    }
    return script::LocaleToCp932(argument).value_or(argument);
}

bool Set(const char* variable)
{
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// The windows come up on an X or Wayland display, or on the Qt platform named (offscreen, for
// one); the scripted screen needs none.
bool DesktopSessionOrScript()
{
    return Set("DISPLAY") || Set("WAYLAND_DISPLAY") || Set("QT_QPA_PLATFORM") || Set("PARVOLIN_SCRIPT");
}

// Reads the script file line by line from the locale's character set.
std::optional<script::ScriptedUser> LoadScript(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Complain(std::string("cannot read the script file ") + path);
        return std::nullopt;
    }
    std::string text;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        std::optional<std::string> converted = script::LocaleToCp932(line);
        if (!converted) {
            Complain("script line " + std::to_string(lineNumber) + ": a character has no code page 932 form");
            return std::nullopt;
        }
        text += *converted + "\n";
    }
    std::string error;
    std::optional<script::ScriptedUser> user = script::ParseScript(text, error);
    if (!user) {
        Complain(error);
    }
    return user;
}

int RunScripted(const char* scriptPath, const std::string& modulePath, const std::string& document)
{
    std::optional<script::ScriptedUser> user = LoadScript(scriptPath);
    if (!user) {
        return kExitFailure;
    }
    const char* transcriptPath = std::getenv("PARVOLIN_TRANSCRIPT");
    script::TranscriptWriter transcript(transcriptPath, true);
    if (!transcript.Ready()) {
        Complain(std::string("cannot write the transcript file ") + transcriptPath);
        return kExitFailure;
    }
    script::ScriptScreen screen(
        *user, [&transcript](const std::string& line) { transcript.Write(line); },
        script::ScriptScreen::Kept::LastLines);
    CPvlApp app;
    int exitCode = 0;
    try {
        exitCode = ui::AfxWinMain(app, screen, res::ProgramResources(), modulePath, document);
    } catch (const script::ScriptError& error) {
        // An operation may be half done: keep what it wrote, flushed, before saying why it stopped.
        dos::CloseAllFiles();
        transcript.Flush();
        Complain(std::string("the script does not match the program: ") + error.what());
        return kExitScriptMismatch;
    }
    if (!user->Finished()) {
        transcript.Flush();
        Complain("the program ended before the script did; next step: " + user->Next()->Describe());
        return kExitScriptMismatch;
    }
    return exitCode;
}

} // namespace

int main(int argc, char** argv)
{
    platform::SetProgramIdentity(ProductIdentity("PARVOLIN.EXE"));
    std::setlocale(LC_ALL, "");
    language::UseLanguageOfEnvironment();
    const std::string usage =
        kUsageBeforeDrives +
        std::string(language::CurrentLanguage() == language::Language::English ? PARVOLIN_DRIVE_HELP_EN
                                                                               : PARVOLIN_DRIVE_HELP) +
        kUsageAfterDrives;
    const ParsedCommandLine parsed = ParseCommandLine(argc, argv, usage.c_str(), kVersion);
    if (!parsed.line) {
        return parsed.exitStatus;
    }
    const CommandLine& line = *parsed.line;
    const bool windows = line.command == CommandLine::Command::Windows;
    if (windows && !DesktopSessionOrScript()) {
        // Before anything is looked up or created: the windows would not come up.
        Complain(
            "ｳｨﾝﾄﾞｳを開くにはﾃﾞｽｸﾄｯﾌﾟのｾｯｼｮﾝ (DISPLAY または WAYLAND_DISPLAY) が必要です。"
            "端末では parvolin copy ﾌｧｲﾙ ﾄﾞﾗｲﾌﾞ と parvolin restore ﾄﾞﾗｲﾌﾞ ﾃﾞｨﾚｸﾄﾘ を使ってください。");
        return kExitFailure;
    }
    // Removable media come from UDisks2 where it runs; without it, from the mount table.
    const std::unique_ptr<dos::RemovableMediaService> mediaService = media::CreateUDisksMediaService();
    dos::InstallRemovableMediaService(mediaService.get());
    std::optional<std::string> modulePath = RunningModulePath();
    if (!modulePath) {
        Complain("the program's own directory is on no drive; give it a drive in the drive map (PARVOLIN_DRIVES)");
        return kExitFailure;
    }
    if (RunsInstalled()) {
        std::string problem;
        std::optional<std::string> settingsDirectory = UserSettingsDirectory(problem);
        if (!settingsDirectory) {
            // The problem names a host path, which is already in the locale's character set.
            ComplainInLocale(problem);
            return kExitFailure;
        }
        SetSettingsDirectory(*settingsDirectory);
    }
    std::string helpFilePath =
        modulePath->substr(0, modulePath->size() - std::min<std::size_t>(4, modulePath->size())) + ".HLP";
    if (!ProgramPathsFit(helpFilePath)) {
        Complain("the program's directory " + *modulePath + " or its settings directory is too long for its paths");
        return kExitFailure;
    }
    if (!windows) {
        return RunTerminalCommand(line, *modulePath);
    }
    std::string document = DocumentArgument(line.document);
    if (const char* scriptPath = std::getenv("PARVOLIN_SCRIPT"); scriptPath != nullptr && *scriptPath) {
        return RunScripted(scriptPath, *modulePath, document);
    }
#ifdef PARVOLIN_WITH_QT
    std::unique_ptr<ui::Screen> screen = qtscreen::CreateQtScreen(argc, argv);
    CPvlApp app;
    return ui::AfxWinMain(app, *screen, res::ProgramResources(), *modulePath, document);
#else
    Complain(
        "no screen: this build has no window system; set PARVOLIN_SCRIPT to a script file to run the "
        "program on the scripted screen");
    return kExitFailure;
#endif
}
