#include "platform/script/script_screen.h"

#include <algorithm>
#include <cstdio>

#include "platform/dos/sjis.h"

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

bool IsCheckBoxStyle(std::uint32_t style)
{
    std::uint32_t kind = style & ui::BS_TYPEMASK;
    return kind == ui::BS_CHECKBOX || kind == ui::BS_AUTOCHECKBOX;
}

bool IsSorted(ui::ControlClass controlClass, std::uint32_t style)
{
    return (controlClass == ui::ControlClass::ComboBox && (style & ui::CBS_SORT) != 0) ||
           (controlClass == ui::ControlClass::ListBox && (style & ui::LBS_SORT) != 0);
}

bool AnswerFits(ui::UINT type, int answer)
{
    switch (type & ui::MB_TYPEMASK) {
    case ui::MB_OK: return answer == ui::IDOK;
    case ui::MB_OKCANCEL: return answer == ui::IDOK || answer == ui::IDCANCEL;
    case ui::MB_ABORTRETRYIGNORE: return answer == ui::IDABORT || answer == ui::IDRETRY || answer == ui::IDIGNORE;
    case ui::MB_YESNOCANCEL: return answer == ui::IDYES || answer == ui::IDNO || answer == ui::IDCANCEL;
    case ui::MB_YESNO: return answer == ui::IDYES || answer == ui::IDNO;
    case ui::MB_RETRYCANCEL: return answer == ui::IDRETRY || answer == ui::IDCANCEL;
    default: return false;
    }
}

bool ContainsCommand(std::span<const ui::MenuItem> items, int command)
{
    for (const ui::MenuItem& item : items) {
        if ((item.kind == ui::MenuItemKind::Command && item.id == command) ||
            (item.kind == ui::MenuItemKind::Popup && ContainsCommand(item.items, command))) {
            return true;
        }
    }
    return false;
}

// The offset of the name part of a DOS path: after the last separator, or after "X:".
int NameOffset(std::string_view path)
{
    int separator = dos::FindLastSeparator(path.data(), static_cast<int>(path.size()));
    if (separator >= 0) {
        return separator + 1;
    }
    return path.size() >= 2 && path[1] == ':' ? 2 : 0;
}

} // namespace

ScriptScreen::ScriptScreen(ScriptedUser& user, LineSink sink) : user_(user), sink_(std::move(sink)) {}

void ScriptScreen::Record(std::string line)
{
    if (sink_) {
        sink_(line);
    }
    transcript_.push_back(std::move(line));
}

void ScriptScreen::Fail(const std::string& reason) const
{
    std::string message = reason + "\nOn screen:\n" + DescribeScreen();
    std::size_t first = transcript_.size() > 8 ? transcript_.size() - 8 : 0;
    message += "Last lines of the transcript:\n";
    for (std::size_t i = first; i < transcript_.size(); ++i) {
        message += "  " + transcript_[i] + "\n";
    }
    throw ScriptError(message);
}

std::string ScriptScreen::Describe(HWND hwnd) const
{
    const Window* window = Find(hwnd);
    if (window == nullptr) {
        return "window " + std::to_string(hwnd);
    }
    if (window->child) {
        return Describe(window->owner);
    }
    return Quote(window->caption);
}

std::string ScriptScreen::DescribeScreen() const
{
    std::string out;
    auto describeControls = [&out](const Window& window) {
        for (const Control& control : window.controls) {
            out += "    control " + std::to_string(control.id) + " " + Quote(control.text);
            if (!control.enabled) {
                out += " disabled";
            }
            if (!control.visible) {
                out += " hidden";
            }
            if (control.check != ui::BST_UNCHECKED) {
                out += " checked";
            }
            for (std::size_t i = 0; i < control.items.size(); ++i) {
                out += (static_cast<int>(i) == control.selection ? " *" : " ") + Quote(control.items[i]);
            }
            out += "\n";
        }
    };
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        const Window* window = Find(*it);
        out += "  " + Quote(window->caption) + (window->visible ? "" : " hidden") + (window->enabled ? "" : " disabled") +
               (*it == GetActiveWindow() ? " active" : "") + "\n";
        describeControls(*window);
        for (const auto& [hwnd, page] : windows_) {
            if (page.child && page.owner == *it) {
                describeControls(page);
            }
        }
    }
    if (zOrder_.empty()) {
        out += "  no window\n";
    }
    return out;
}

ScriptScreen::Window* ScriptScreen::Find(HWND hwnd)
{
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second;
}

const ScriptScreen::Window* ScriptScreen::Find(HWND hwnd) const
{
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second;
}

ScriptScreen::Control* ScriptScreen::FindControl(HWND dialog, int id)
{
    Window* window = Find(dialog);
    if (window == nullptr) {
        return nullptr;
    }
    auto found = std::ranges::find(window->controls, id, &Control::id);
    return found == window->controls.end() ? nullptr : &*found;
}

const ScriptScreen::Control* ScriptScreen::FindControl(HWND dialog, int id) const
{
    return const_cast<ScriptScreen*>(this)->FindControl(dialog, id);
}

std::pair<HWND, ScriptScreen::Control*> ScriptScreen::FindControlForUser(HWND window, int id)
{
    if (Control* control = FindControl(window, id)) {
        return {window, control};
    }
    for (auto& [hwnd, page] : windows_) {
        if (page.child && page.owner == window) {
            if (Control* control = FindControl(hwnd, id)) {
                return {hwnd, control};
            }
        }
    }
    return {kNoWindow, nullptr};
}

bool ScriptScreen::IsFrame(HWND hwnd) const
{
    const Window* window = Find(hwnd);
    return window != nullptr && (window->menu != nullptr || window->accelerators != nullptr);
}

HWND ScriptScreen::FindWindow(std::string_view caption) const
{
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        const Window* window = Find(*it);
        if (window->visible && window->caption == caption) {
            return *it;
        }
    }
    return kNoWindow;
}

bool ScriptScreen::IsWindowVisible(HWND hwnd) const
{
    const Window* window = Find(hwnd);
    return window != nullptr && window->visible;
}

bool ScriptScreen::IsWindowEnabled(HWND hwnd) const
{
    const Window* window = Find(hwnd);
    return window != nullptr && window->enabled;
}

void ScriptScreen::CreateFrameWindow(HWND hwnd, const ui::FrameDescription& frame)
{
    Window window;
    window.caption = frame.caption;
    window.visible = (frame.style & ui::WS_VISIBLE) != 0;
    window.menu = frame.menu;
    window.accelerators = frame.accelerators;
    windows_[hwnd] = std::move(window);
    zOrder_.push_back(hwnd);
    Record("create frame " + Quote(frame.caption) + " " + std::to_string(frame.width) + "x" +
           std::to_string(frame.height) + " style " + Hex(frame.style, 8));
}

void ScriptScreen::CreateDialogWindow(HWND hwnd, const ui::DialogTemplate& dialog, HWND owner)
{
    Window window;
    window.owner = owner;
    window.child = (dialog.style & ui::WS_CHILD) != 0;
    window.templateId = dialog.id;
    window.caption = dialog.caption;
    window.visible = (dialog.style & ui::WS_VISIBLE) != 0;
    for (const ui::ControlTemplate& item : dialog.controls) {
        Control control;
        control.id = item.id;
        control.controlClass = item.controlClass;
        control.style = item.style;
        control.text = item.text;
        control.enabled = (item.style & ui::WS_DISABLED) == 0;
        control.visible = (item.style & ui::WS_VISIBLE) != 0;
        window.controls.push_back(std::move(control));
    }
    bool visible = window.visible;
    bool child = window.child;
    windows_[hwnd] = std::move(window);
    if (child) {
        Record("create page " + std::to_string(dialog.id) + " in " + Describe(owner));
        return;
    }
    zOrder_.push_back(hwnd);
    Record("create dialog " + std::to_string(dialog.id) + " " + Quote(dialog.caption));
    if (visible) {
        Record("show " + Describe(hwnd));
    }
}

void ScriptScreen::DestroyWindow(HWND hwnd)
{
    Window* window = Find(hwnd);
    if (window == nullptr) {
        return;
    }
    std::vector<HWND> owned;
    for (const auto& [handle, other] : windows_) {
        if (other.owner == hwnd) {
            owned.push_back(handle);
        }
    }
    for (HWND handle : owned) {
        DestroyWindow(handle);
    }
    if (!window->child) {
        Record("destroy " + Describe(hwnd));
    }
    windows_.erase(hwnd);
    std::erase(zOrder_, hwnd);
    std::erase(modal_, hwnd);
}

void ScriptScreen::ShowWindow(HWND hwnd, bool show)
{
    Window* window = Find(hwnd);
    if (window == nullptr || window->visible == show) {
        return;
    }
    window->visible = show;
    if (!window->child && show) {
        std::erase(zOrder_, hwnd);
        zOrder_.push_back(hwnd);
    }
    Record((show ? "show " : "hide ") + Describe(hwnd));
}

void ScriptScreen::EnableWindow(HWND hwnd, bool enable)
{
    Window* window = Find(hwnd);
    if (window == nullptr || window->enabled == enable) {
        return;
    }
    window->enabled = enable;
    Record((enable ? "enable " : "disable ") + Describe(hwnd));
}

void ScriptScreen::SetWindowText(HWND hwnd, std::string_view text)
{
    Window* window = Find(hwnd);
    if (window == nullptr || window->caption == text) {
        return;
    }
    std::string before = Describe(hwnd);
    window->caption = text;
    Record("caption " + before + " " + Quote(text));
}

std::string ScriptScreen::GetWindowText(HWND hwnd) const
{
    const Window* window = Find(hwnd);
    return window == nullptr ? std::string() : window->caption;
}

HWND ScriptScreen::GetActiveWindow() const
{
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        const Window* window = Find(*it);
        if (window->visible && window->enabled) {
            return *it;
        }
    }
    return kNoWindow;
}

void ScriptScreen::SetDlgItemText(HWND dialog, int id, std::string_view text)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr || control->text == text) {
        return;
    }
    control->text = text;
    Record("text " + Describe(dialog) + " " + std::to_string(id) + " " + Quote(text));
}

std::string ScriptScreen::GetDlgItemText(HWND dialog, int id) const
{
    const Control* control = FindControl(dialog, id);
    if (control == nullptr) {
        return {};
    }
    if (control->controlClass == ui::ControlClass::ComboBox && (control->style & ui::CBS_DROPDOWNLIST) == ui::CBS_DROPDOWNLIST) {
        return control->selection == ui::CB_ERR ? std::string() : control->items[static_cast<std::size_t>(control->selection)];
    }
    return control->text;
}

void ScriptScreen::EnableDlgItem(HWND dialog, int id, bool enable)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr || control->enabled == enable) {
        return;
    }
    control->enabled = enable;
    Record((enable ? "enable " : "disable ") + Describe(dialog) + " " + std::to_string(id));
}

void ScriptScreen::SetFocusToDlgItem(HWND /*dialog*/, int /*id*/)
{
    // The scripted user acts on controls by id; where the focus is does not matter to it.
}

void ScriptScreen::CheckDlgButton(HWND dialog, int id, int state)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr || control->check == state) {
        return;
    }
    control->check = state;
    Record("check " + Describe(dialog) + " " + std::to_string(id) + " " + std::to_string(state));
}

int ScriptScreen::IsDlgButtonChecked(HWND dialog, int id) const
{
    const Control* control = FindControl(dialog, id);
    return control == nullptr ? ui::BST_UNCHECKED : control->check;
}

void ScriptScreen::ResetContent(HWND dialog, int id)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr) {
        return;
    }
    control->items.clear();
    control->selection = ui::CB_ERR;
    Record("clear " + Describe(dialog) + " " + std::to_string(id));
}

int ScriptScreen::AddString(HWND dialog, int id, std::string_view text)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr ||
        (control->controlClass != ui::ControlClass::ComboBox && control->controlClass != ui::ControlClass::ListBox)) {
        return ui::CB_ERR;
    }
    auto position = control->items.end();
    if (IsSorted(control->controlClass, control->style)) {
        position = std::ranges::upper_bound(control->items, text, std::less<>{});
    }
    int index = static_cast<int>(position - control->items.begin());
    control->items.insert(position, std::string(text));
    if (control->selection >= index) {
        ++control->selection;
    }
    Record("add " + Describe(dialog) + " " + std::to_string(id) + " " + Quote(text));
    return index;
}

int ScriptScreen::GetCount(HWND dialog, int id) const
{
    const Control* control = FindControl(dialog, id);
    return control == nullptr ? ui::CB_ERR : static_cast<int>(control->items.size());
}

std::optional<std::string> ScriptScreen::GetItemText(HWND dialog, int id, int index) const
{
    const Control* control = FindControl(dialog, id);
    if (control == nullptr || index < 0 || index >= static_cast<int>(control->items.size())) {
        return std::nullopt;
    }
    return control->items[static_cast<std::size_t>(index)];
}

int ScriptScreen::GetCurSel(HWND dialog, int id) const
{
    const Control* control = FindControl(dialog, id);
    return control == nullptr ? ui::CB_ERR : control->selection;
}

int ScriptScreen::SetCurSel(HWND dialog, int id, int index)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr || index < -1 || index >= static_cast<int>(control->items.size())) {
        return ui::CB_ERR;
    }
    if (control->selection != index) {
        control->selection = index;
        Record("select " + Describe(dialog) + " " + std::to_string(id) + " " +
               (index < 0 ? std::string("none") : Quote(control->items[static_cast<std::size_t>(index)])));
    }
    return index < 0 ? ui::CB_ERR : index;
}

void ScriptScreen::SetDialogColors(std::uint32_t background, std::uint32_t text)
{
    Record("dialog colours " + Hex(background, 6) + " on " + Hex(text, 6));
}

Step ScriptScreen::TakeAnswer(Step::Kind kind, const std::string& shown)
{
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
    ui::UINT compared = step.messageType > ui::MB_TYPEMASK ? type : (type & ui::MB_TYPEMASK);
    if (compared != step.messageType) {
        Fail("The program shows " + shown + ", but the script expects type " + Hex(step.messageType, 2) + " (" +
             step.Describe() + ")");
    }
    if (!step.expected.empty() && text.find(step.expected) == std::string_view::npos) {
        Fail("The program shows " + shown + ", but the script expects the text " + Quote(step.expected) + " (" +
             step.Describe() + ")");
    }
    if (!AnswerFits(type, step.answer)) {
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

std::optional<ui::FileDialogResult> ScriptScreen::GetFileName(const ui::FileDialogRequest& request)
{
    bool directoryChooser = false;
    if (request.customTemplate != nullptr) {
        // A template that hides every edit control lets the user pick a directory only.
        directoryChooser = std::ranges::none_of(request.customTemplate->controls, [](const ui::ControlTemplate& control) {
            return control.controlClass == ui::ControlClass::Edit && (control.style & ui::WS_VISIBLE) != 0;
        });
    }
    std::string title = request.customTemplate != nullptr ? std::string(request.customTemplate->caption) : request.title;
    std::string kindName = directoryChooser ? "directory" : (request.save ? "save-file" : "open-file");
    std::string shown = "a " + kindName + " dialog " + Quote(title) + " with " + Quote(request.initialFileName);
    Step::Kind kind = directoryChooser ? Step::Kind::Directory : (request.save ? Step::Kind::SaveFile : Step::Kind::OpenFile);
    Step step = TakeAnswer(kind, shown);
    if (!step.expected.empty() && title.find(step.expected) == std::string::npos) {
        Fail("The program shows " + shown + ", but the script expects the title " + Quote(step.expected));
    }
    if (step.cancel) {
        Record(kindName + " " + Quote(title) + " " + Quote(request.initialFileName) + " -> cancel");
        return std::nullopt;
    }
    ui::FileDialogResult result;
    result.path = step.text;
    if (directoryChooser) {
        if (!dos::EndsWithCharacter(result.path.data(), static_cast<int>(result.path.size()), '\\')) {
            result.path += '\\';
        }
        result.path += request.initialFileName;
    }
    result.fileOffset = NameOffset(result.path);
    Record(kindName + " " + Quote(title) + " " + Quote(request.initialFileName) + " -> " + Quote(result.path));
    return result;
}

std::optional<std::string> ScriptScreen::ChooseDirectory(HWND /*owner*/, std::string_view title,
                                                         std::string_view initialDirectory)
{
    std::string shown = "a directory chooser " + Quote(title) + " at " + Quote(initialDirectory);
    Step step = TakeAnswer(Step::Kind::Directory, shown);
    if (step.cancel) {
        Record("directory " + Quote(title) + " -> cancel");
        return std::nullopt;
    }
    Record("directory " + Quote(title) + " -> " + Quote(step.text));
    return step.text;
}

void ScriptScreen::ShowHelp(HWND /*owner*/, std::string_view title, std::string_view contents)
{
    lastHelp_ = contents;
    long lines = std::ranges::count(contents, '\n');
    Record("help " + Quote(title) + " " + std::to_string(lines) + " lines");
}

void ScriptScreen::WaitForEvents()
{
    const Step* next = user_.Next();
    if (next == nullptr) {
        Fail("The program waits for the user, but the script has ended.");
    }
    if (next->IsAnswer()) {
        Fail("The program waits for the user, but the script's next step answers a dialog the program has not "
             "shown: " + next->Describe());
    }
    if (next->pump > 0) {
        Fail("The program waits for the user, but the script's next step waits for a pump step of a running "
             "operation: " + next->Describe());
    }
    Perform(user_.TakeNext());
}

void ScriptScreen::ProcessPendingEvents()
{
    ++pumpSteps_;
    Step* next = user_.Next();
    if (next == nullptr || next->IsAnswer() || next->pump == 0) {
        return;
    }
    if (--next->pump == 0) {
        Perform(user_.TakeNext());
    }
}

void ScriptScreen::BeginModal(HWND dialog)
{
    modal_.push_back(dialog);
}

void ScriptScreen::EndModal(HWND dialog)
{
    std::erase(modal_, dialog);
}

HWND ScriptScreen::TargetOf(const Step& step) const
{
    HWND target = step.window.empty() ? GetActiveWindow() : FindWindow(step.window);
    if (target == kNoWindow) {
        Fail(step.window.empty() ? "No window is active for the script's step: " + step.Describe()
                                 : "No window " + Quote(step.window) + " is on screen for the script's step: " + step.Describe());
    }
    if (!IsWindowEnabled(target)) {
        Fail("The window " + Describe(target) + " is disabled, so the user cannot do: " + step.Describe());
    }
    if (!modal_.empty() && modal_.back() != target) {
        Fail("The modal dialog " + Describe(modal_.back()) + " blocks the step: " + step.Describe());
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
    auto [holder, control] = FindControlForUser(target, step.id);
    if (control == nullptr) {
        Fail("The window " + Describe(target) + " has no control " + std::to_string(step.id) + " for the step: " +
             step.Describe());
    }
    if (!control->enabled || !control->visible) {
        Fail("The control " + std::to_string(step.id) + " of " + Describe(target) +
             " is disabled or hidden, so the user cannot do: " + step.Describe());
    }
    ui::WPARAM id = static_cast<ui::WPARAM>(step.id);
    switch (step.kind) {
    case Step::Kind::Click:
        if (control->controlClass != ui::ControlClass::Button) {
            Fail("The control " + std::to_string(step.id) + " is not a button: " + step.Describe());
        }
        Record("user click " + Describe(target) + " " + std::to_string(step.id));
        if ((control->style & ui::BS_TYPEMASK) == ui::BS_AUTOCHECKBOX) {
            CheckDlgButton(holder, step.id, control->check == ui::BST_CHECKED ? ui::BST_UNCHECKED : ui::BST_CHECKED);
        }
        Post(holder, ui::WM_COMMAND, id, ui::BN_CLICKED);
        return;
    case Step::Kind::Check:
        if (control->controlClass != ui::ControlClass::Button || !IsCheckBoxStyle(control->style)) {
            Fail("The control " + std::to_string(step.id) + " is not a check box: " + step.Describe());
        }
        Record("user check " + Describe(target) + " " + std::to_string(step.id) + " " + std::to_string(step.state));
        if (control->check != step.state) {
            if ((control->style & ui::BS_TYPEMASK) == ui::BS_AUTOCHECKBOX) {
                CheckDlgButton(holder, step.id, step.state);
            }
            Post(holder, ui::WM_COMMAND, id, ui::BN_CLICKED);
        }
        return;
    case Step::Kind::Select: {
        auto found = std::ranges::find(control->items, step.text);
        if (found == control->items.end()) {
            Fail("The list " + std::to_string(step.id) + " of " + Describe(target) + " has no entry " +
                 Quote(step.text) + " for the step: " + step.Describe());
        }
        Record("user select " + Describe(target) + " " + std::to_string(step.id) + " " + Quote(step.text));
        SetCurSel(holder, step.id, static_cast<int>(found - control->items.begin()));
        Post(holder, ui::WM_COMMAND, id, ui::CBN_SELCHANGE);
        return;
    }
    case Step::Kind::Type:
        if (control->controlClass != ui::ControlClass::Edit && control->controlClass != ui::ControlClass::ComboBox) {
            Fail("The control " + std::to_string(step.id) + " takes no typed text: " + step.Describe());
        }
        Record("user type " + Describe(target) + " " + std::to_string(step.id) + " " + Quote(step.text));
        SetDlgItemText(holder, step.id, step.text);
        Post(holder, ui::WM_COMMAND, id, ui::EN_CHANGE);
        return;
    default:
        Fail("Not an action on a control: " + step.Describe());
    }
}

void ScriptScreen::PerformMenu(const Step& step, HWND target)
{
    const Window* window = Find(target);
    if (!IsFrame(target) || window->menu == nullptr) {
        Fail("The window " + Describe(target) + " has no menu for the step: " + step.Describe());
    }
    if (!ContainsCommand(window->menu->items, step.id)) {
        Fail("The menu of " + Describe(target) + " has no command " + std::to_string(step.id) + ": " + step.Describe());
    }
    Record("user menu " + Describe(target) + " " + std::to_string(step.id));
    Post(target, ui::WM_COMMAND, static_cast<ui::WPARAM>(step.id), 0);
}

void ScriptScreen::PerformKey(const Step& step, HWND target)
{
    const Window* window = Find(target);
    constexpr std::uint8_t kModifiers = ui::FSHIFT | ui::FCONTROL | ui::FALT;
    if (window->accelerators != nullptr) {
        for (const ui::AcceleratorEntry& entry : window->accelerators->entries) {
            if ((entry.flags & ui::FVIRTKEY) != 0 && entry.key == step.keys.key &&
                (entry.flags & kModifiers) == step.keys.modifiers) {
                Record("user key " + Describe(target) + " " + step.keyName + " -> " + std::to_string(entry.command));
                Post(target, ui::WM_COMMAND, static_cast<ui::WPARAM>(entry.command), 0);
                return;
            }
        }
    }
    Record("user key " + Describe(target) + " " + step.keyName + " -> nothing");
}

} // namespace script
