#include <string>

#include "platform/dos/file_io.h"
#include "platform/language/user_text.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"

namespace ui {

namespace {

// A help file larger than this is not a help text; it is refused rather than read whole.
constexpr std::int64_t kMaxHelpBytes = 1 << 20;

std::optional<std::string> ReadHelpFile(std::string_view path)
{
    std::string name(path);
    dos::HFILE file = dos::_lopen(name.c_str(), dos::OF_READ);
    if (file == dos::HFILE_ERROR) {
        return std::nullopt;
    }
    std::int64_t length = dos::_filelength(file);
    std::optional<std::string> contents;
    if (length >= 0 && length <= kMaxHelpBytes) {
        std::string text(static_cast<std::size_t>(length), '\0');
        if (dos::_lread(file, text.data(), length) == length) {
            contents = std::move(text);
        }
    }
    dos::_lclose(file);
    return contents;
}

// The help in the user's language: in English the file beside the help file with ".EN" before its
// extension (PARVOLIN.EN.HLP beside PARVOLIN.HLP), where there is one.
std::optional<std::string> ReadHelpInUserLanguage(std::string_view helpFile)
{
    // A '.' is never the second byte of a double-byte character, so the last one ends the name.
    const std::size_t dot = helpFile.rfind('.');
    if (language::CurrentLanguage() == language::Language::English && dot != std::string_view::npos) {
        const std::string english = std::string(helpFile.substr(0, dot)) + ".EN" + std::string(helpFile.substr(dot));
        if (std::optional<std::string> contents = ReadHelpFile(english)) {
            return contents;
        }
    }
    return ReadHelpFile(helpFile);
}

} // namespace

int WinHelp(HWND hwnd, std::string_view helpFile, UINT command, std::uintptr_t /*data*/)
{
    if (command == HELP_QUIT) {
        return 1;
    }
    if (command != HELP_INDEX) {
        return 0;
    }
    Screen& screen = WindowSystem::Current().GetScreen();
    std::optional<std::string> contents = ReadHelpInUserLanguage(helpFile);
    if (!contents) {
        MessageBox(hwnd, "ﾍﾙﾌﾟ ﾌｧｲﾙ " + std::string(helpFile) + " を開けません。", "ﾍﾙﾌﾟ", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    screen.ShowHelp(hwnd, WindowSystem::Current().ForScreen(WindowSystem::Current().Title() + " ヘルプ"), *contents);
    return 1;
}

} // namespace ui
