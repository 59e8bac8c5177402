/*
 * Checks a command's path and drive, then runs the whole application on a terminal screen. The
 * path is made absolute and turned into DOS form; CommandUser carries it into the run and supplies
 * the exit status at the end. A failed check returns 1 before the terminal is set up.
 */
#include "app/terminal_command.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "app/command_user.h"
#include "app/pvl_app.h"
#include "platform/dos/code_page.h"
#include "platform/dos/dos_path.h"
#include "platform/dos/drive_map.h"
#include "platform/dos/terminal_text.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_screen.h"
#include "platform/ui/win_app.h"
#include "res/program_resources.h"
#include "settings/settings.h"

namespace {

constexpr int kExitFailed = 1;

// A message around a host path, which is in the locale's character set already.
int Fail(const char* before, const std::string& hostPath, const char* after)
{
    // Only the path goes through TerminalSafe, since it comes from outside; the fixed texts around
    // it are converted to the user's language.
    std::cerr << terminal::InUserLanguage(before) << dos::TerminalSafe(hostPath) << terminal::InUserLanguage(after)
              << '\n';
    return kExitFailed;
}

} // namespace

int RunTerminalCommand(const CommandLine& line, const std::string& modulePath)
{
    const bool copy = line.command == CommandLine::Command::Copy;
    std::string dosPath;
    std::int64_t fileLength = 0;
    // Verify takes no path, so dosPath stays empty and fileLength 0.
    if (line.command != CommandLine::Command::Verify) {
        std::error_code error;
        const std::filesystem::path host = std::filesystem::absolute(line.path, error).lexically_normal();
        // A path that cannot be examined gets a status that is neither file nor directory, so it
        // ends in the same message as a missing one.
        const std::filesystem::file_status status = std::filesystem::status(host, error);
        if (copy && !std::filesystem::is_regular_file(status)) {
            return Fail("ｺﾋﾟｰするﾌｧｲﾙ[", line.path, "]がありません。");
        }
        if (!copy && !std::filesystem::is_directory(status)) {
            return Fail("復元先のﾃﾞｨﾚｸﾄﾘ[", line.path, "]がありません。");
        }
        // A directory's path ends without a separator, as the directory chooser gives it.
        std::string hostPath = host.string();
        // "/data/x/../out/" has become "/data/out/" and now loses its last slash; the length test
        // keeps the root "/" whole.
        if (hostPath.size() > 1 && hostPath.back() == '/') {
            hostPath.pop_back();
        }
        const std::optional<std::string> converted = dos::HostPathToDos(hostPath);
        if (!converted) {
            return Fail("[", line.path, "]はどのﾄﾞﾗｲﾌﾞにもないか、DOSの名前にできない名前を含んでいます。");
        }
        dosPath = *converted;
        fileLength = copy ? static_cast<std::int64_t>(std::filesystem::file_size(host, error)) : 0;
    }
    if (!dos::FindDrive(line.drive)) {
        return Fail("ﾄﾞﾗｲﾌﾞ[", std::string(1, line.drive) + ":", "]はありません。");
    }
    // This has to precede AfxWinMain, because the run itself may change settings.
    if (!line.save) {
        HoldSettingChanges();
    }

    terminal::InstallInterruptHandler();
    // The order of these objects matters: user and screen are built on the terminal, and
    // destruction in reverse order lets it outlive both.
    terminal::Terminal terminal;
    CommandUser user(terminal, line, dosPath, fileLength);
    terminal::TerminalScreen screen(terminal, user);
    CPvlApp app;
    ui::AfxWinMain(app, screen, res::ProgramResources(), modulePath, "");
    return user.ExitStatus();
}
