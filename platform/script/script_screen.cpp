/*
 * Plays the user of a windowed program from a script and writes down what the program does.
 * Changes to windows and controls become transcript lines; a message box or file dialog takes its
 * answer from the next step, and when the program waits for events, the next step is performed as
 * a user action. Steps are looked at before they are taken, so one of the wrong kind can still be
 * described when Fail throws. Window and control state is read from ui::WindowSystem. A user's
 * action is recorded before it is posted or reported, so its line precedes its effects.
 */
#include "platform/script/script_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/file_dialog.h"
#include "platform/ui/services.h"
#include "platform/ui/window_system.h"

namespace script {

using ui::HWND;
using ui::kNoWindow;

namespace {

std::string Quote(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

std::string Hex(std::uint32_t value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, static_cast<unsigned>(value));
    return buffer;
}

bool ContainsCommand(std::span<const ui::MenuItem> items, int command)
{
    return std::ranges::any_of(items, [command](const ui::MenuItem& item) {
        return (item.kind == ui::MenuItemKind::Command && item.id == command) ||
               (item.kind == ui::MenuItemKind::Popup && ContainsCommand(item.items, command));
    });
}

const ui::WindowSystem& Windows()
{
    return ui::WindowSystem::Current();
}

const ui::WindowState& StateOf(HWND hwnd)
{
    return *Windows().FindState(hwnd);
}

std::string Id(int id)
{
    return " " + std::to_string(id);
}

} // namespace

ScriptScreen::ScriptScreen(ScriptedUser& user, LineSink sink, Kept kept)
    : user_(user), sink_(std::move(sink)), kept_(kept)
{
}

void ScriptScreen::Record(std::string line)
{
    // The sink gets the line before it is moved into the transcript. With Kept::LastLines the
    // oldest line makes room first, so the transcript holds at most kQuotedLines lines, just as
    // many as Fail quotes.
    if (sink_) {
        sink_(line);
    }
    if (kept_ == Kept::LastLines && transcript_.size() == kQuotedLines) {
        transcript_.erase(transcript_.begin());
    }
    transcript_.push_back(std::move(line));
}

// Never returns. Callers depend on that: after a null test that ends in Fail they use the pointer
// straight away.
void ScriptScreen::Fail(const std::string& reason) const
{
    std::string message = reason + "\nOn screen:\n" + DescribeScreen();
    // The sizes are unsigned, so a transcript shorter than kQuotedLines must start at 0; the plain
    // difference would wrap to a huge index.
    std::size_t first = transcript_.size() > kQuotedLines ? transcript_.size() - kQuotedLines : 0;
    message += "Last lines of the transcript:\n";
    for (std::size_t i = first; i < transcript_.size(); ++i) {
        message += "  " + transcript_[i] + "\n";
    }
    throw ScriptError(message);
}

// A page is named by the window that holds it, found by following owners upwards, because steps
// address windows and not pages. A handle without a state gives text such as "window 7", which
// keeps the method usable in failure messages.
std::string ScriptScreen::Describe(HWND hwnd) const
{
    const ui::WindowState* window = Windows().FindState(hwnd);
    if (window == nullptr) {
        return "window " + std::to_string(hwnd);
    }
    return window->child ? Describe(window->owner) : Quote(window->caption);
}

std::string ScriptScreen::DescribeScreen() const
{
    std::string out;
    for (auto it = Windows().ZOrder().rbegin(); it != Windows().ZOrder().rend(); ++it) {
        const ui::WindowState& window = StateOf(*it);
        out += "  " + Quote(window.caption) + (window.visible ? "" : " hidden") + (window.enabled ? "" : " disabled") +
               (*it == GetActiveWindow() ? " active" : "") + "\n";
        for (HWND part : Windows().WindowAndPages(*it)) {
            for (const ui::ControlState& control : StateOf(part).controls) {
                out += "    control" + Id(control.id) + " " + Quote(control.text) +
                       (control.enabled ? "" : " disabled") + (control.visible ? "" : " hidden") +
                       (control.check != ui::BST_UNCHECKED ? " checked" : "");
                for (std::size_t i = 0; i < control.items.size(); ++i) {
                    out += (static_cast<int>(i) == control.selection ? " *" : " ") + Quote(control.items[i]);
                }
                out += "\n";
            }
        }
    }
    return Windows().ZOrder().empty() ? "  no window\n" : out;
}

bool ScriptScreen::Exists(HWND hwnd) const
{
    return Windows().FindState(hwnd) != nullptr;
}

bool ScriptScreen::IsWindowVisible(HWND hwnd) const
{
    return Windows().IsWindowVisible(hwnd);
}

bool ScriptScreen::IsWindowEnabled(HWND hwnd) const
{
    return Windows().IsWindowEnabled(hwnd);
}

void ScriptScreen::CreateFrameWindow(HWND /*hwnd*/, const ui::FrameDescription& frame)
{
    Record("create frame " + Quote(frame.caption) + " " + std::to_string(frame.width) + "x" +
           std::to_string(frame.height) + " style " + Hex(frame.style, 8));
}

void ScriptScreen::CreateDialogWindow(HWND hwnd, const ui::DialogTemplate& dialog, HWND owner)
{
    // A page returns before the visibility test, so it never gets a show line of its own here.
    if ((dialog.style & ui::WS_CHILD) != 0) {
        Record("create page " + std::to_string(dialog.id) + " in " + Describe(owner));
        return;
    }
    Record("create dialog " + std::to_string(dialog.id) + " " + Quote(dialog.caption));
    if ((dialog.style & ui::WS_VISIBLE) != 0) {
        Record("show " + Describe(hwnd));
    }
}

void ScriptScreen::DestroyWindow(HWND hwnd)
{
    // Only top-level windows get a line. The state must still exist at this point, because both
    // the test and the caption are read from it.
    if (!StateOf(hwnd).child) {
        Record("destroy " + Describe(hwnd));
    }
}

void ScriptScreen::ShowWindow(HWND hwnd, bool show)
{
    Record((show ? "show " : "hide ") + Describe(hwnd));
}

void ScriptScreen::EnableWindow(HWND hwnd, bool enable)
{
    Record((enable ? "enable " : "disable ") + Describe(hwnd));
}

void ScriptScreen::SetWindowText(HWND hwnd, std::string_view text)
{
    Record("caption " + Describe(hwnd) + " " + Quote(text));
}

HWND ScriptScreen::GetActiveWindow() const
{
    // The topmost window the user can act on has the user's attention; with no window system in
    // force there is no window at all.
    const ui::WindowSystem* windows = ui::WindowSystem::CurrentOrNull();
    if (windows == nullptr) {
        return kNoWindow;
    }
    for (auto it = windows->ZOrder().rbegin(); it != windows->ZOrder().rend(); ++it) {
        if (StateOf(*it).visible && StateOf(*it).enabled) {
            return *it;
        }
    }
    return kNoWindow;
}

void ScriptScreen::SetDlgItemText(HWND dialog, int id, std::string_view text)
{
    Record("text " + Describe(dialog) + Id(id) + " " + Quote(text));
}

void ScriptScreen::EnableDlgItem(HWND dialog, int id, bool enable)
{
    Record((enable ? "enable " : "disable ") + Describe(dialog) + Id(id));
}

void ScriptScreen::SetFocusToDlgItem(HWND /*dialog*/, int /*id*/)
{
    // The scripted user acts on controls by id; where the focus is does not matter to it.
}

void ScriptScreen::CheckDlgButton(HWND dialog, int id, int state)
{
    Record("check " + Describe(dialog) + Id(id) + " " + std::to_string(state));
}

void ScriptScreen::ResetContent(HWND dialog, int id)
{
    Record("clear " + Describe(dialog) + Id(id));
}

void ScriptScreen::InsertString(HWND dialog, int id, int /*index*/, std::string_view text)
{
    Record("add " + Describe(dialog) + Id(id) + " " + Quote(text));
}

void ScriptScreen::SetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive)
{
    Record("tip " + Describe(dialog) + Id(id) + " " + std::to_string(index) + (fixedDrive ? " fixed " : " ") +
           Quote(tip));
}

void ScriptScreen::SetCurSel(HWND dialog, int id, int index)
{
    // A negative index clears the selection. For any other, the control and the item must already
    // be in the dialog's state, since the text is looked up there.
    const ui::ControlState* control = StateOf(dialog).FindControl(id);
    Record("select " + Describe(dialog) + Id(id) + " " +
           (index < 0 ? std::string("none") : Quote(*control->Item(index))));
}

void ScriptScreen::SetDialogColours(std::uint32_t background, std::uint32_t text)
{
    Record("dialog colours " + Hex(background, 6) + " on " + Hex(text, 6));
}

Step ScriptScreen::TakeAnswer(Step::Kind kind, const std::string& shown)
{
    // ImproviseIfEnded comes first, so that a step it may supply is seen by Next; only if there is
    // still none has the script run out.
    user_.ImproviseIfEnded(shown);
    const Step* next = user_.Next();
    if (next == nullptr) {
        Fail("The program shows " + shown + ", but the script has ended.");
    }
    if (next->kind != kind) {
        Fail("The program shows " + shown + ", but the script's next step is: " + next->Describe());
    }
    return user_.TakeNext();
}

int ScriptScreen::MessageBox(HWND /*owner*/, std::string_view text, std::string_view caption, ui::UINT type)
{
    std::string shown = "a message box " + Hex(type, 2) + " " + Quote(caption) + " " + Quote(text);
    Step step = TakeAnswer(Step::Kind::Message, shown);
    // A script type within MB_TYPEMASK names only the buttons, so the icon bits of the program's
    // type are masked off; a larger one is compared whole. For a box of type 0x34, the script may
    // say 0x04 or 0x34, but 0x24 fails.
    ui::UINT compared = step.messageType > ui::MB_TYPEMASK ? type : (type & ui::MB_TYPEMASK);
    if (compared != step.messageType) {
        Fail("The program shows " + shown + ", but the script expects type " + Hex(step.messageType, 2) + " (" +
             step.Describe() + ")");
    }
    if (!step.expected.empty() && text.find(step.expected) == std::string_view::npos) {
        Fail("The program shows " + shown + ", but the script expects the text " + Quote(step.expected) + " (" +
             step.Describe() + ")");
    }
    // The answer must be a button of this box: Yes (6) or No (7) for a yes-no type, so 1 fails
    // there.
    if (std::ranges::find(ui::MessageBoxButtons(type), step.answer) == ui::MessageBoxButtons(type).end()) {
        Fail("The script answers " + std::to_string(step.answer) + " to " + shown + ", which has no such button (" +
             step.Describe() + ")");
    }
    Record("message " + Hex(type, 2) + " " + Quote(caption) + " " + Quote(text) + " -> " + std::to_string(step.answer));
    return step.answer;
}

void ScriptScreen::MessageBeep(ui::UINT type)
{
    Record("beep " + Hex(type, 2));
}

void ScriptScreen::ShowNotice(std::string_view title, std::string_view text)
{
    Record("notice " + Quote(title) + " " + Quote(text));
}

std::optional<std::string> ScriptScreen::AnswerFileDialog(Step::Kind kind, const std::string& kindName,
                                                          const std::string& title, const std::string& name)
{
    std::string shown = "a " + kindName + " dialog " + Quote(title) + " with " + Quote(name);
    Step step = TakeAnswer(kind, shown);
    if (!step.expected.empty() && title.find(step.expected) == std::string::npos) {
        Fail("The program shows " + shown + ", but the script expects the title " + Quote(step.expected));
    }
    std::string line = kindName + " " + Quote(title) + " " + Quote(name) + " -> ";
    if (step.cancel) {
        Record(line + "cancel");
        return std::nullopt;
    }
    // The line gives what the dialog gives the program: for a directory, the name in it.
    Record(line + Quote(kind == Step::Kind::Directory ? ui::PathInDirectory(step.text, name) : step.text));
    // Hands back the directory alone; the joined path is only for the transcript.
    return step.text;
}

std::optional<std::string> ScriptScreen::GetFileName(const ui::FileDialogRequest& request)
{
    return AnswerFileDialog(request.save ? Step::Kind::SaveFile : Step::Kind::OpenFile,
                            request.save ? "save-file" : "open-file", request.title, request.initialFileName);
}

std::optional<std::string> ScriptScreen::ChooseDirectory(const ui::DirectoryRequest& request)
{
    return AnswerFileDialog(Step::Kind::Directory, "directory", request.title, request.fileName);
}

void ScriptScreen::ShowHelp(HWND /*owner*/, std::string_view title, std::string_view contents)
{
    lastHelp_ = contents;
    long lines = std::ranges::count(contents, '\n');
    Record("help " + Quote(title) + " " + std::to_string(lines) + " lines");
}

void ScriptScreen::WaitForEvents()
{
    // The description is built only when no step is left. Next is asked again afterwards, because
    // improvising may have added a step.
    if (user_.Finished()) {
        user_.ImproviseIfEnded("the program waits in " + Describe(GetActiveWindow()));
    }
    const Step* next = user_.Next();
    if (next == nullptr) {
        Fail("The program waits for the user, but the script has ended.");
    }
    if (next->IsAnswer()) {
        Fail(
            "The program waits for the user, but the script's next step answers a dialog the program has not "
            "shown: " +
            next->Describe());
    }
    // The pump count falls only in ProcessPendingEvents, while an operation runs; in an idle wait
    // such a step would never come due.
    if (next->pump > 0) {
        Fail(
            "The program waits for the user, but the script's next step waits for a pump step of a running "
            "operation: " +
            next->Describe());
    }
    // One step for each wait, so the program can handle its messages before the next. The step
    // leaves the queue before it is performed, so a dialog that it brings up finds its own answer
    // next.
    Perform(user_.TakeNext());
}

void ScriptScreen::ProcessPendingEvents()
{
    ++pumpSteps_;
    Step* next = user_.Next();
    // A running operation may poll as often as it likes, so nothing fails here. Answers stay for
    // the dialog they belong to, and steps without a pump count wait for WaitForEvents.
    if (next == nullptr || next->IsAnswer() || next->pump == 0) {
        return;
    }
    // Counts down in the queued step itself: a count of 3 becomes 2, then 1, and the step is
    // performed on the third call.
    if (--next->pump == 0) {
        Perform(user_.TakeNext());
    }
}

HWND ScriptScreen::TargetOf(const Step& step) const
{
    // An empty window name means the active window. The tests that follow turn away what a real
    // user could not reach.
    HWND target = step.window.empty() ? GetActiveWindow() : Windows().FindWindow(step.window);
    if (target == kNoWindow) {
        Fail(step.window.empty()
                 ? "No window is active for the script's step: " + step.Describe()
                 : "No window " + Quote(step.window) + " is on screen for the script's step: " + step.Describe());
    }
    if (!StateOf(target).enabled) {
        Fail("The window " + Describe(target) + " is disabled, so the user cannot do: " + step.Describe());
    }
    // A modal dialog takes all input, even when the target is still enabled. Controls on its pages
    // pass too, because the step's target is the dialog and not the page.
    HWND modal = Windows().ModalDialog();
    if (modal != kNoWindow && modal != target) {
        Fail("The modal dialog " + Describe(modal) + " blocks the step: " + step.Describe());
    }
    return target;
}

void ScriptScreen::Perform(const Step& step)
{
    HWND target = TargetOf(step);
    switch (step.kind) {
    case Step::Kind::Menu:
        PerformMenu(step, target);
        return;
    case Step::Kind::Key:
        PerformKey(step, target);
        return;
    case Step::Kind::Close:
        Record("user close " + Describe(target));
        Post(target, ui::WM_CLOSE, 0, 0);
        return;
    default:
        PerformOnControl(step, target);
        return;
    }
}

void ScriptScreen::PerformOnControl(const Step& step, HWND target)
{
    // The user reaches the controls of the window and of the pages inside it alike.
    HWND holder = kNoWindow;
    const ui::ControlState* control = nullptr;
    for (HWND part : Windows().WindowAndPages(target)) {
        // The first match wins, and after it the loop does nothing more. holder keeps the part
        // that owns the control, because a control on a page reports to the page while the
        // transcript names the whole window.
        if (control == nullptr && (control = StateOf(part).FindControl(step.id)) != nullptr) {
            holder = part;
        }
    }
    std::string what = "The control" + Id(step.id);
    if (control == nullptr) {
        Fail("The window " + Describe(target) + " has no control" + Id(step.id) + " for the step: " + step.Describe());
    }
    if (!control->enabled || !control->visible) {
        Fail(what + " of " + Describe(target) + " is disabled or hidden, so the user cannot do: " + step.Describe());
    }
    std::string done = Describe(target) + Id(step.id);
    switch (step.kind) {
    case Step::Kind::Click:
        if (control->controlClass != ui::ControlClass::Button) {
            Fail(what + " is not a button: " + step.Describe());
        }
        Record("user click " + done);
        ReportClick(holder, step.id);
        return;
    case Step::Kind::Check:
        if (!control->IsCheckBox()) {
            Fail(what + " is not a check box: " + step.Describe());
        }
        Record("user check " + done + " " + std::to_string(step.state));
        // step.state is the state wanted afterwards, and a click would toggle the box, so one is
        // sent only if the state differs. A checked box with a step for 1 just gets its line.
        if (control->check != step.state) {
            ReportClick(holder, step.id);
        }
        return;
    case Step::Kind::Select: {
        auto found = std::ranges::find(control->items, step.text);
        if (found == control->items.end()) {
            Fail("The list" + Id(step.id) + " of " + Describe(target) + " has no entry " + Quote(step.text) +
                 " for the step: " + step.Describe());
        }
        Record("user select " + done + " " + Quote(step.text));
        // Picking the entry that is already selected writes no select line, but the choice is
        // still reported.
        if (control->selection != found - control->items.begin()) {
            Record("select " + done + " " + Quote(step.text));
        }
        // found points into the control's list, so it becomes an index before the program runs and
        // may change that list.
        ReportSelection(holder, step.id, static_cast<int>(found - control->items.begin()));
        return;
    }
    case Step::Kind::Type:
        if (control->controlClass != ui::ControlClass::Edit && control->controlClass != ui::ControlClass::ComboBox) {
            Fail(what + " takes no typed text: " + step.Describe());
        }
        Record("user type " + done + " " + Quote(step.text));
        // The typed text replaces the old one whole. If both are equal, the text line is left out,
        // but the typing is still reported.
        if (control->text != step.text) {
            Record("text " + done + " " + Quote(step.text));
        }
        ReportTyping(holder, step.id, step.text);
        return;
    default:
        Fail("Not an action on a control: " + step.Describe());
    }
}

void ScriptScreen::PerformMenu(const Step& step, HWND target)
{
    const ui::MenuTemplate* menu = StateOf(target).menu;
    if (menu == nullptr) {
        Fail("The window " + Describe(target) + " has no menu for the step: " + step.Describe());
    }
    if (!ContainsCommand(menu->items, step.id)) {
        Fail("The menu of " + Describe(target) + " has no command" + Id(step.id) + ": " + step.Describe());
    }
    Record("user menu " + Describe(target) + Id(step.id));
    Post(target, ui::WM_COMMAND, static_cast<ui::WPARAM>(step.id), 0);
}

void ScriptScreen::PerformKey(const Step& step, HWND target)
{
    // Leaves out flags such as FVIRTKEY before comparing: an entry with FVIRTKEY and FCONTROL,
    // 0x09, becomes 0x08, the same as Ctrl alone.
    constexpr std::uint8_t kModifiers = ui::FSHIFT | ui::FCONTROL | ui::FALT;
    if (const ui::AcceleratorTable* keys = StateOf(target).accelerators) {
        for (const ui::AcceleratorEntry& entry : keys->entries) {
            // Modifiers must match exactly, so Ctrl+Shift+S does not set off an entry for Ctrl+S.
            // The first matching entry wins, and entries for characters are skipped.
            if ((entry.flags & ui::FVIRTKEY) != 0 && entry.key == step.keys.key &&
                (entry.flags & kModifiers) == step.keys.modifiers) {
                Record("user key " + Describe(target) + " " + step.keyName + " -> " + std::to_string(entry.command));
                Post(target, ui::WM_COMMAND, static_cast<ui::WPARAM>(entry.command), 0);
                return;
            }
        }
    }
    // A key without an entry is no failure; the user may press it, and nothing happens.
    Record("user key " + Describe(target) + " " + step.keyName + " -> nothing");
}

} // namespace script
