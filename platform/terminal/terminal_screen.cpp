#include "platform/terminal/terminal_screen.h"

#include <algorithm>
#include <cctype>

#include "platform/dos/code_page.h"
#include "platform/language/user_text.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"

namespace terminal {

namespace {

struct ButtonKey {
    int id;
    const char* label;
    // The key that answers with the button; Enter answers with OK too, where OK comes first.
    char key;
};

// The buttons' labels of the Japanese platform, with a key each for a line terminal: Cancel, which
// has no access key of its own there, takes q, as a stop does at the prompts.
constexpr ButtonKey kButtons[] = {
    {ui::IDOK, "OK(O)", 'o'},       {ui::IDCANCEL, "ｷｬﾝｾﾙ(Q)", 'q'}, {ui::IDYES, "はい(Y)", 'y'},
    {ui::IDNO, "いいえ(N)", 'n'},   {ui::IDRETRY, "再試行(R)", 'r'}, {ui::IDABORT, "中止(A)", 'a'},
    {ui::IDIGNORE, "無視(I)", 'i'},
};

const ButtonKey* KeyOf(int id)
{
    const auto* found = std::ranges::find(kButtons, id, &ButtonKey::id);
    return found == std::end(kButtons) ? nullptr : found;
}

int UnansweredAnswer(std::span<const int> buttons)
{
    for (const int safe : {ui::IDCANCEL, ui::IDNO}) {
        if (std::ranges::find(buttons, safe) != buttons.end()) {
            return safe;
        }
    }
    return buttons.front();
}

} // namespace

ui::HWND TerminalScreen::GetActiveWindow() const
{
    // The topmost window that takes input has the user's attention, as on any screen.
    const ui::WindowSystem* windows = ui::WindowSystem::CurrentOrNull();
    if (windows == nullptr) {
        return ui::kNoWindow;
    }
    for (auto it = windows->ZOrder().rbegin(); it != windows->ZOrder().rend(); ++it) {
        if (windows->IsWindowVisible(*it) && windows->IsWindowEnabled(*it)) {
            return *it;
        }
    }
    return ui::kNoWindow;
}

void TerminalScreen::Command(int id)
{
    const ui::WindowSystem& windows = ui::WindowSystem::Current();
    for (const ui::HWND hwnd : windows.ZOrder()) {
        if (windows.FindState(hwnd)->menu != nullptr) {
            Post(hwnd, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0);
            return;
        }
    }
}

void TerminalScreen::Click(ui::HWND dialog, int id)
{
    ReportClick(dialog, id);
}

void TerminalScreen::Select(ui::HWND dialog, int id, int index)
{
    ReportSelection(dialog, id, index);
}

int TerminalScreen::Ask(std::string_view text, ui::UINT type)
{
    const std::span<const int> buttons = ui::MessageBoxButtons(type);
    std::string choices;
    for (const int id : buttons) {
        if (const ButtonKey* button = KeyOf(id)) {
            choices += (choices.empty() ? "[" : " [") + language::UserText(button->label) + "]";
        }
    }
    const std::string question = Shown(text) + "\n" + dos::Cp932ToLocale(choices + " > ");
    for (;;) {
        const std::optional<std::string> answer = terminal_.Ask(question);
        if (!answer) {
            return UnansweredAnswer(buttons);
        }
        // Enter is OK where OK is the first button; a Yes/No or Retry/Cancel question, which may
        // delete or overwrite, takes its key, never a stray Enter.
        if (answer->empty() && buttons.front() == ui::IDOK) {
            return ui::IDOK;
        }
        const char key = static_cast<char>(std::tolower(static_cast<unsigned char>((*answer)[0])));
        for (const int id : buttons) {
            if (const ButtonKey* button = KeyOf(id); button != nullptr && button->key == key && answer->size() == 1) {
                return id;
            }
        }
    }
}

int TerminalScreen::MessageBox(ui::HWND /*owner*/, std::string_view text, std::string_view /*caption*/, ui::UINT type)
{
    if (std::optional<int> answer = user_.AnswerMessage(text, type)) {
        return *answer;
    }
    if ((type & ui::MB_TYPEMASK) == ui::MB_OK) {
        user_.Told(text);
        return ui::IDOK;
    }
    return Ask(text, type);
}

void TerminalScreen::WaitForEvents()
{
    PassOnInterrupt();
    user_.Act(*this);
}

void TerminalScreen::ProcessPendingEvents()
{
    PassOnInterrupt();
}

void TerminalScreen::PassOnInterrupt()
{
    if (Interrupted() && !interruptPassedOn_) {
        interruptPassedOn_ = true;
        user_.Interrupt(*this);
    }
}

} // namespace terminal
