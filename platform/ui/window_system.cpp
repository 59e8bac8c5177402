/*
 * Keeps the state of the windows and passes each change on to the screen. Calls from the program
 * update the state and the screen but post no message; user actions arrive through ButtonClicked,
 * ItemSelected and TextTyped, which update the state and queue a WM_COMMAND. The main loop takes
 * messages from that queue and Dispatch hands them to the window's WindowProc. The tables
 * windows_, zOrder_ and modal_ must agree, which Register and DestroyWindow see to.
 */
#include "platform/ui/window_system.h"

#include <algorithm>
#include <stdexcept>

#include "platform/language/user_text.h"
#include "platform/ui/resources.h"
#include "platform/ui/wnd.h"

namespace ui {

namespace {

WindowSystem* current = nullptr;

} // namespace

WindowSystem::WindowSystem(Screen& screen, const ResourceSet& resources)
    : screen_(screen), resources_(resources), previous_(current), title_(LoadString(resources, AFX_IDS_APP_TITLE))
{
    // Set before Connect, so that anything the screen runs while connecting already finds this
    // system through Current().
    current = this;
    screen_.Connect(*this);
}

WindowSystem::~WindowSystem()
{
    // Each system restores the one it found, so nested systems must be destroyed in reverse order
    // of creation.
    current = previous_;
}

WindowSystem& WindowSystem::Current()
{
    if (current == nullptr) {
        throw std::logic_error("no window system is in force");
    }
    return *current;
}

WindowSystem* WindowSystem::CurrentOrNull()
{
    return current;
}

HWND WindowSystem::Register(CWnd& window, WindowState state)
{
    // Handles only count up, so a message still queued for a destroyed window does not reach a
    // later one.
    HWND hwnd = nextHandle_++;
    // Read before the state is moved away below. Child pages stay out of zOrder_, so FindWindow
    // does not return them and Raise ignores them.
    bool topLevel = !state.child;
    windows_.emplace(hwnd, Entry{&window, std::move(state)});
    if (topLevel) {
        zOrder_.push_back(hwnd);
    }
    return hwnd;
}

HWND WindowSystem::CreateFrameWindow(CWnd& window, const FrameDescription& frame)
{
    WindowState state;
    state.caption = frame.caption;
    state.visible = (frame.style & WS_VISIBLE) != 0;
    state.menu = frame.menu;
    state.accelerators = frame.accelerators;
    HWND hwnd = Register(window, std::move(state));
    // The state keeps the program's own caption, which FindWindow and GetWindowText use; only the
    // screen receives the ForScreen version.
    const std::string caption = ForScreen(frame.caption);
    FrameDescription shown = frame;
    shown.caption = caption;
    screen_.CreateFrameWindow(hwnd, shown);
    return hwnd;
}

HWND WindowSystem::CreateDialogWindow(CWnd& window, const DialogTemplate& dialog, HWND owner)
{
    WindowState state;
    state.owner = owner;
    state.child = (dialog.style & WS_CHILD) != 0;
    state.templateId = dialog.id;
    state.caption = dialog.caption;
    state.visible = (dialog.style & WS_VISIBLE) != 0;
    for (const ControlTemplate& item : dialog.controls) {
        state.controls.push_back(ControlState::FromTemplate(item));
    }
    // Registered first, so the state can already be looked up when the screen is told of the
    // window.
    HWND hwnd = Register(window, std::move(state));
    screen_.CreateDialogWindow(hwnd, dialog, owner);
    return hwnd;
}

std::string WindowSystem::ForScreen(std::string_view text) const
{
    // A screen that translates for itself must get the original text, or it would be translated
    // twice.
    return screen_.TranslatesTexts() ? std::string(text) : language::UserText(text);
}

CWnd* WindowSystem::FromHandle(HWND hwnd) const
{
    // An unknown or destroyed handle gives null, which Dispatch relies on to drop late messages.
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : found->second.window;
}

const WindowState* WindowSystem::FindState(HWND hwnd) const
{
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second.state;
}

WindowState* WindowSystem::FindState(HWND hwnd)
{
    auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second.state;
}

ControlState* WindowSystem::FindControl(HWND dialog, int id)
{
    WindowState* window = FindState(dialog);
    return window == nullptr ? nullptr : window->FindControl(id);
}

const ControlState* WindowSystem::FindControl(HWND dialog, int id) const
{
    const WindowState* window = FindState(dialog);
    return window == nullptr ? nullptr : window->FindControl(id);
}

// Lists owned windows before their owner, by recursion. If window 1 owns 2 and 2 owns 3, the
// result is 3, 2, 1. Ownership must not form a circle, or the recursion would not end.
void WindowSystem::CollectOwned(HWND hwnd, std::vector<HWND>& out) const
{
    for (const auto& [handle, entry] : windows_) {
        if (entry.state.owner == hwnd) {
            CollectOwned(handle, out);
        }
    }
    out.push_back(hwnd);
}

void WindowSystem::DestroyWindow(HWND hwnd)
{
    if (!windows_.contains(hwnd)) {
        return;
    }
    std::vector<HWND> going;
    CollectOwned(hwnd, going);
    // The screen is told of the whole group first, while the state of every window in it still
    // exists.
    for (HWND handle : going) {
        screen_.DestroyWindow(handle);
    }
    for (HWND handle : going) {
        // Looked up afresh for each handle, because OnWindowGone of an earlier window may have
        // destroyed this one too.
        auto found = windows_.find(handle);
        if (found == windows_.end()) {
            continue;
        }
        CWnd* window = found->second.window;
        // The entry leaves all three tables before the callback, so OnWindowGone finds the window
        // gone already and a repeated DestroyWindow on it returns at once.
        windows_.erase(found);
        std::erase(zOrder_, handle);
        std::erase(modal_, handle);
        window->OnWindowGone();
    }
}

void WindowSystem::Raise(HWND hwnd)
{
    // The back of zOrder_ is the top. The test keeps child pages and unknown handles from being
    // added.
    if (std::ranges::find(zOrder_, hwnd) != zOrder_.end()) {
        std::erase(zOrder_, hwnd);
        zOrder_.push_back(hwnd);
    }
}

void WindowSystem::ShowWindow(HWND hwnd, bool show)
{
    WindowState* window = FindState(hwnd);
    // A window that is already visible returns here and so is not raised either.
    if (window == nullptr || window->visible == show) {
        return;
    }
    window->visible = show;
    if (show) {
        Raise(hwnd);
    }
    screen_.ShowWindow(hwnd, show);
}

void WindowSystem::EnableWindow(HWND hwnd, bool enable)
{
    WindowState* window = FindState(hwnd);
    if (window == nullptr || window->enabled == enable) {
        return;
    }
    window->enabled = enable;
    screen_.EnableWindow(hwnd, enable);
}

void WindowSystem::SetWindowText(HWND hwnd, std::string_view text)
{
    WindowState* window = FindState(hwnd);
    if (window == nullptr || window->caption == text) {
        return;
    }
    // The screen still shows the old caption, by which it may name the window.
    screen_.SetWindowText(hwnd, ForScreen(text));
    window->caption = text;
}

std::string WindowSystem::GetWindowText(HWND hwnd) const
{
    const WindowState* window = FindState(hwnd);
    return window == nullptr ? std::string() : window->caption;
}

bool WindowSystem::IsWindowVisible(HWND hwnd) const
{
    const WindowState* window = FindState(hwnd);
    return window != nullptr && window->visible;
}

bool WindowSystem::IsWindowEnabled(HWND hwnd) const
{
    const WindowState* window = FindState(hwnd);
    return window != nullptr && window->enabled;
}

std::vector<HWND> WindowSystem::WindowAndPages(HWND hwnd) const
{
    // The window comes first, then the child pages it owns directly. Owned dialogs that are
    // windows of their own are left out.
    std::vector<HWND> parts{hwnd};
    for (const auto& [handle, entry] : windows_) {
        if (entry.state.child && entry.state.owner == hwnd) {
            parts.push_back(handle);
        }
    }
    return parts;
}

HWND WindowSystem::FindWindow(std::string_view caption) const
{
    // Runs from the top down, so of several visible windows with the same caption the topmost
    // wins. The state needs no null test because zOrder_ holds only registered handles.
    for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
        const WindowState* window = FindState(*it);
        if (window->visible && window->caption == caption) {
            return *it;
        }
    }
    return kNoWindow;
}

void WindowSystem::SetDlgItemText(HWND dialog, int id, std::string_view text)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || control->text == text) {
        return;
    }
    control->text = text;
    // No EN_CHANGE is posted; that notification is kept for TextTyped.
    screen_.SetDlgItemText(dialog, id, ForScreen(text));
}

std::string WindowSystem::GetDlgItemText(HWND dialog, int id) const
{
    const ControlState* control = FindControl(dialog, id);
    // Goes through Text(), so a drop-down list reports its selected entry and not the text set by
    // SetDlgItemText.
    return control == nullptr ? std::string() : control->Text();
}

void WindowSystem::EnableDlgItem(HWND dialog, int id, bool enable)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || control->enabled == enable) {
        return;
    }
    control->enabled = enable;
    screen_.EnableDlgItem(dialog, id, enable);
}

void WindowSystem::SetFocusToDlgItem(HWND dialog, int id)
{
    if (FindControl(dialog, id) != nullptr) {
        screen_.SetFocusToDlgItem(dialog, id);
    }
}

void WindowSystem::SetDefaultFocus(HWND dialog)
{
    const WindowState* state = FindState(dialog);
    if (state == nullptr) {
        return;
    }
    // Template order decides. If the first tab stop is disabled, the next usable one gets the
    // focus; if none qualifies, the screen is not called.
    for (const ControlState& control : state->controls) {
        if ((control.style & WS_TABSTOP) != 0 && control.visible && control.enabled) {
            screen_.SetFocusToDlgItem(dialog, control.id);
            return;
        }
    }
}

void WindowSystem::CheckDlgButton(HWND dialog, int id, int state)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || control->check == state) {
        return;
    }
    control->check = state;
    screen_.CheckDlgButton(dialog, id, state);
}

int WindowSystem::IsDlgButtonChecked(HWND dialog, int id) const
{
    const ControlState* control = FindControl(dialog, id);
    return control == nullptr ? BST_UNCHECKED : control->check;
}

void WindowSystem::ResetContent(HWND dialog, int id)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr) {
        return;
    }
    control->items.clear();
    // The old index would point into an empty list. The text of a combo box with an edit field is
    // left as it was.
    control->selection = CB_ERR;
    screen_.ResetContent(dialog, id);
}

int WindowSystem::AddString(HWND dialog, int id, std::string_view text)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr || !control->IsList()) {
        return CB_ERR;
    }
    // In a sorted list {"A", "C"} with "C" selected, adding "B" gives index 1, and the selection
    // moves from 1 to 2. With no selection, -1 is below every index and stays.
    int index = control->InsertionIndex(text);
    control->items.insert(control->items.begin() + index, std::string(text));
    // The selected entry stays selected where it has moved to.
    if (control->selection >= index) {
        ++control->selection;
    }
    screen_.InsertString(dialog, id, index, text);
    return index;
}

void WindowSystem::SetItemTip(HWND dialog, int id, int index, std::string_view tip, bool fixedDrive)
{
    const ControlState* control = FindControl(dialog, id);
    // The tip is not kept in the state, so the index is checked here against the entries as they
    // are now.
    if (control != nullptr && control->IsList() && index >= 0 && index < static_cast<int>(control->items.size())) {
        screen_.SetItemTip(dialog, id, index, ForScreen(tip), fixedDrive);
    }
}

int WindowSystem::GetCount(HWND dialog, int id) const
{
    const ControlState* control = FindControl(dialog, id);
    // A missing control gives -1, which differs from the 0 of an empty list.
    return control == nullptr ? CB_ERR : static_cast<int>(control->items.size());
}

std::optional<std::string> WindowSystem::GetItemText(HWND dialog, int id, int index) const
{
    const ControlState* control = FindControl(dialog, id);
    return control == nullptr ? std::nullopt : control->Item(index);
}

int WindowSystem::GetCurSel(HWND dialog, int id) const
{
    const ControlState* control = FindControl(dialog, id);
    return control == nullptr ? CB_ERR : control->selection;
}

int WindowSystem::SetCurSel(HWND dialog, int id, int index)
{
    ControlState* control = FindControl(dialog, id);
    // With three entries, -1 to 2 are accepted. This check provides the bound that Select itself
    // does not test.
    if (control == nullptr || index < -1 || index >= static_cast<int>(control->items.size())) {
        return CB_ERR;
    }
    if (control->selection != index) {
        control->Select(index);
        screen_.SetCurSel(dialog, id, index);
    }
    // Clearing with -1 also returns CB_ERR, so that result alone does not mean failure.
    return index < 0 ? CB_ERR : index;
}

void WindowSystem::BeginModal(HWND dialog)
{
    modal_.push_back(dialog);
    screen_.BeginModal(dialog);
}

void WindowSystem::EndModal(HWND dialog)
{
    // Erased by value, so this does no harm when DestroyWindow has already removed the dialog.
    std::erase(modal_, dialog);
    screen_.EndModal(dialog);
}

void WindowSystem::PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The handle is not checked here, since the window may go before its message is taken;
    // Dispatch looks it up then.
    queue_.push_back(MSG{hwnd, message, wParam, lParam});
}

void WindowSystem::ButtonClicked(HWND dialog, int id)
{
    const ControlState* control = FindControl(dialog, id);
    if (control != nullptr && control->IsAutoCheckBox()) {
        // Toggled before the message is queued, so the handler reads the new state. A plain check
        // box is left for the handler to change.
        CheckDlgButton(dialog, id, control->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
    }
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), BN_CLICKED);
}

void WindowSystem::ItemSelected(HWND dialog, int id, int index)
{
    ControlState* control = FindControl(dialog, id);
    // Item() is empty for -1 as well, so a user action cannot clear the selection, and Select gets
    // a valid index.
    if (control == nullptr || !control->Item(index)) {
        return;
    }
    control->Select(index);
    // A list box without LBS_NOTIFY changes its selection but sends nothing.
    if (control->controlClass == ControlClass::ListBox && (control->style & LBS_NOTIFY) == 0) {
        return;
    }
    // CBN_SELCHANGE and LBN_SELCHANGE are both 1, so one code serves both kinds of control.
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), CBN_SELCHANGE);
}

void WindowSystem::TextTyped(HWND dialog, int id, std::string_view text)
{
    ControlState* control = FindControl(dialog, id);
    if (control == nullptr) {
        return;
    }
    // The text replaces the whole content; it is not appended. The message is queued even when the
    // text is unchanged.
    control->text = text;
    PostMessage(dialog, WM_COMMAND, static_cast<WPARAM>(id), EN_CHANGE);
}

bool WindowSystem::TakeMessage(MSG& msg)
{
    // The caller's msg is left untouched when nothing is waiting.
    if (queue_.empty()) {
        return false;
    }
    msg = queue_.front();
    queue_.pop_front();
    return true;
}

LRESULT WindowSystem::Dispatch(const MSG& msg)
{
    // The window is found only now, so a message that outlived its window is dropped with result
    // 0.
    CWnd* window = FromHandle(msg.hwnd);
    if (window == nullptr) {
        return 0;
    }
    return window->WindowProc(msg.message, msg.wParam, msg.lParam);
}

void WindowSystem::PostQuitMessage(int exitCode)
{
    // Quitting is a flag, not a queued message, so Run stops ahead of whatever is still waiting. A
    // second call replaces the exit code.
    quitRequested_ = true;
    exitCode_ = exitCode;
}

} // namespace ui
