// Runs PARVOLIN.EXE's own copy or restore, the whole program from start to end, on the script
// screen or on the Qt screen, answering each window as it appears, for the benchmark
// (run-copy-restore). It is the program as a user runs it, with what the program alone cannot do
// unattended: it plays the user on the Qt screen, which takes no script. On the script screen it
// writes the transcript to a file as the program does. It checks nothing of what the program
// shows: the benchmark checks the bytes written.
//
//   operation-driver script|qt copy|restore FILE|DIRECTORY PROGRAM LETTERS
//
// FILE is the host file to copy, DIRECTORY the host directory to restore into; PROGRAM the host
// path of a PARVOLIN.EXE, whose settings file the run uses; LETTERS the drive of each medium in
// order (ABD: medium 1 in A:, 2 in B:, 3 and on in D:, a drive that changes its medium at each
// prompt). PARVOLIN_TRANSCRIPT names the script
// screen's transcript file (default: none kept).

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "app/pvl_app.h"
#include "bench/operation.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/file_io.h"
#include "platform/script/locale_text.h"
#include "platform/script/script_screen.h"
#include "platform/script/transcript_writer.h"
#include "platform/ui/win_app.h"
#include "res/program_resources.h"

#ifdef PARVOLIN_WITH_QT
#include "bench/qt_user.h"
#endif

namespace {

constexpr std::string_view kCopyPrompt = "コピーするディスクのセット";
constexpr std::string_view kRestorePrompt = "復元メディアのセット";
constexpr std::string_view kDestination = "ｺﾋﾟｰ先の指定";
constexpr std::string_view kRestoreSource = "復元もとの指定";

int Fail(const std::string& message)
{
    std::fprintf(stderr, "operation-driver: %s\n", script::Cp932ToLocale(message).c_str());
    return 1;
}

// The user's steps up to the first medium's prompt; the prompts' answers and the exit are added
// as the program gets to them.
void FirstSteps(script::ScriptedUser& user, const Operation& operation, const std::string& dosPath)
{
    if (operation.copy) {
        user.Menu(101);
        user.OpenFile(dosPath);
        user.Select(107, operation.DriveEntry(1)).In(kDestination);
        user.Click(1).In(kDestination);
        user.AnswerMessage(ui::MB_OKCANCEL, ui::IDOK);
    } else {
        user.Menu(102);
        user.Select(109, operation.DriveEntry(1)).In(kRestoreSource);
        user.Click(1).In(kRestoreSource);
        user.ChooseDirectory(dosPath);
    }
}

int RunOnScriptScreen(const Operation& operation, const std::string& modulePath, const std::string& dosPath)
{
    script::ScriptedUser user;
    FirstSteps(user, operation, dosPath);
    const char* path = std::getenv("PARVOLIN_TRANSCRIPT");
    script::TranscriptWriter transcript(path, false);
    if (!transcript.Ready()) {
        return Fail(std::string("cannot write the transcript file ") + path);
    }
    const std::string_view prompt = operation.copy ? kCopyPrompt : kRestorePrompt;
    const std::string promptText = "text \"" + std::string(prompt) + "\" -1 \"";
    const int promptList = operation.copy ? 112 : 109;
    script::ScriptScreen screen(
        user,
        [&](const std::string& line) {
            transcript.Write(line);
            if (line.starts_with(promptText)) {
                const int medium = LeadingNumber(line.substr(promptText.size()));
                user.Select(promptList, operation.DriveEntry(medium)).In(prompt);
                user.Click(1).In(prompt);
            } else if (line == "enable \"Parvolin\"") {
                // The operation is over and the main window the user's again.
                user.Click(120);
            }
        },
        script::ScriptScreen::Kept::LastLines);
    CPvlApp app;
    try {
        const int exitCode = ui::AfxWinMain(app, screen, res::ProgramResources(), modulePath, "");
        if (!user.Finished()) {
            return Fail("the program ended before the user did; next step: " + user.Next()->Describe());
        }
        return exitCode;
    } catch (const script::ScriptError& error) {
        dos::CloseAllFiles();
        return Fail(std::string("the program showed what the user did not expect: ") + error.what());
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    if (argc != 6 || (std::string_view(argv[1]) != "script" && std::string_view(argv[1]) != "qt") ||
        (std::string_view(argv[2]) != "copy" && std::string_view(argv[2]) != "restore") || *argv[5] == '\0') {
        std::fprintf(stderr, "usage: operation-driver script|qt copy|restore FILE|DIRECTORY PROGRAM LETTERS\n");
        return 2;
    }
    const std::optional<std::string> dosPath = dos::HostPathToDos(argv[3]);
    const std::optional<std::string> modulePath = dos::HostPathToDos(argv[4]);
    if (!dosPath || !modulePath) {
        return Fail(std::string("no drive holds ") + (dosPath ? argv[4] : argv[3]));
    }
    const Operation operation{std::string_view(argv[2]) == "copy", argv[3], argv[5]};

    if (std::string_view(argv[1]) == "script") {
        return RunOnScriptScreen(operation, *modulePath, *dosPath);
    }
#ifdef PARVOLIN_WITH_QT
    return RunOnQtScreen(argc, argv, operation, *modulePath);
#else
    return Fail("this build has no Qt screen");
#endif
}
