#include "platform/qt/qt_screen.h"
#include "platform/identity/program_identity.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <iostream>

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QTranslator>
#include <QWindow>

#include "platform/media/desktop_notice.h"
#include "platform/qt/file_dialogs.h"
#include "platform/qt/font_check.h"
#include "platform/qt/kana_access_keys.h"
#include "platform/qt/message_box.h"
#include "platform/qt/program_look.h"
#include "platform/qt/qt_screen_factory.h"
#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

// The size of the application-wide font, which menus, message boxes and Qt's own dialogs use.
constexpr int kApplicationFontSize = 10;

// CLOCK_MONOTONIC in nanoseconds: a clock reading, no system call.
std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// How long the screen waits before it asks again for a modal window's activation.
constexpr int kActivationRetryMs = 100;

// Virtual-key codes of the function keys.
constexpr std::uint16_t kVirtualKeyF1 = 0x70;
constexpr std::uint16_t kVirtualKeyF24 = 0x87;

// The Qt key of an accelerator's key, or 0 for a key the table cannot name.
int QtKey(const ui::AcceleratorEntry& entry)
{
    const std::uint16_t key = entry.key;
    if ((entry.flags & ui::FVIRTKEY) == 0)
        return key;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
        return key;
    if (key >= kVirtualKeyF1 && key <= kVirtualKeyF24)
        return Qt::Key_F1 + (key - kVirtualKeyF1);
    switch (key) {
    case ui::VK_BACK:
        return Qt::Key_Backspace;
    case ui::VK_INSERT:
        return Qt::Key_Insert;
    case ui::VK_DELETE:
        return Qt::Key_Delete;
    default:
        return 0;
    }
}

QKeySequence KeySequence(const ui::AcceleratorEntry& entry)
{
    int modifiers = 0;
    if (entry.flags & ui::FSHIFT)
        modifiers |= Qt::SHIFT;
    if (entry.flags & ui::FCONTROL)
        modifiers |= Qt::CTRL;
    if (entry.flags & ui::FALT)
        modifiers |= Qt::ALT;
    return QKeySequence(QtKey(entry) | modifiers);
}

void AddMenuItems(QMenu* menu, std::span<const ui::MenuItem> items, const std::function<void(int)>& command);

// A popup's menu, added to a menu or the menu bar, answering its kana access key as its letter.
template <typename Owner> QMenu* AddPopup(Owner* owner, const ui::MenuItem& item)
{
    QMenu* popup = owner->addMenu(ToMnemonicLabel(item.text));
    SetKanaAccessKey(popup->menuAction(), KanaAccessKey(item.text));
    return popup;
}

QAction* MakeCommandAction(QObject* owner, const ui::MenuItem& item, const std::function<void(int)>& command)
{
    auto* action = new QAction(ToMnemonicLabel(item.text), owner);
    SetKanaAccessKey(action, KanaAccessKey(item.text));
    const int id = item.id;
    QObject::connect(action, &QAction::triggered, owner, [command, id] { command(id); });
    return action;
}

void AddMenuItems(QMenu* menu, std::span<const ui::MenuItem> items, const std::function<void(int)>& command)
{
    for (const ui::MenuItem& item : items) {
        switch (item.kind) {
        case ui::MenuItemKind::Separator:
            menu->addSeparator();
            break;
        case ui::MenuItemKind::Popup:
            AddMenuItems(AddPopup(menu, item), item.items, command);
            break;
        case ui::MenuItemKind::Command:
            menu->addAction(MakeCommandAction(menu, item, command));
            break;
        }
    }
}

void BuildMenuBar(QMenuBar* bar, const ui::MenuTemplate& menu, const std::function<void(int)>& command)
{
    for (const ui::MenuItem& item : menu.items) {
        if (item.kind == ui::MenuItemKind::Popup)
            AddMenuItems(AddPopup(bar, item), item.items, command);
        else if (item.kind == ui::MenuItemKind::Command)
            bar->addAction(MakeCommandAction(bar, item, command));
    }
}

Qt::WindowFlags FrameFlags(std::uint32_t style)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (style & ui::WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (style & ui::WS_MINIMIZEBOX)
        flags |= Qt::WindowMinimizeButtonHint;
    if (style & ui::WS_MAXIMIZEBOX)
        flags |= Qt::WindowMaximizeButtonHint;
    return flags;
}

// The top left of a window of this size placed at position, moved as little as it takes to be
// on the screen there.
QPoint OnScreen(QPoint position, QSize size)
{
    const QScreen* screen = QGuiApplication::screenAt(position);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return position;
    const QRect area = screen->availableGeometry();
    const int x = std::max(area.left(), std::min(position.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(position.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

// Whether a modal window keeps this window from input: the window is neither the modal window nor
// owned by it, and the modal window is modal to the whole program, or the window is one of the
// modal window's owners or owned by one of them.
bool BlockedByModal(QWindow* window, QWindow* modal)
{
    for (QWindow* owned = window; owned != nullptr; owned = owned->transientParent())
        if (owned == modal)
            return false;
    if (modal->modality() == Qt::ApplicationModal)
        return true;
    for (QWindow* owned = window; owned != nullptr; owned = owned->transientParent())
        for (QWindow* owner = modal->transientParent(); owner != nullptr; owner = owner->transientParent())
            if (owned == owner)
                return true;
    return false;
}

QPixmap IconImage(const ui::IconResource& icon)
{
    QPixmap image;
    image.loadFromData(icon.image.data(), static_cast<uint>(icon.image.size()), "ICO");
    return image;
}

} // namespace

std::unique_ptr<ui::Screen> CreateQtScreen(int& argc, char** argv)
{
    return std::make_unique<QtScreen>(argc, argv);
}

QtScreen::QtScreen(int& argc, char** argv)
{
    if (QApplication::instance() == nullptr)
        application_ = std::make_unique<QApplication>(argc, argv);
    // The desktop entry's name and the window class it matches (StartupWMClass), whatever name the
    // program was started under.
    QApplication::setApplicationName(QString::fromStdString(platform::Identity().name));
    QGuiApplication::setDesktopFileName(QString::fromStdString(platform::Identity().desktopEntry));
    // Qt's own dialogs (the file dialog) speak the program's language.
    auto* translator = new QTranslator(qApp);
    if (translator->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(translator);
    // Menus, message boxes and Qt's dialogs show Japanese in the same named family as the dialogs.
    // One style and one light palette for every window, whatever the desktop's theme: the
    // program's dialogs have white pages, and a dark theme's buttons, lists and menus on them, or
    // dark file dialogs beside them, would not read as one program.
    UseProgramLook(DialogFont(kApplicationFontSize));
    WarnWhenNoFontCoversProgramTexts(std::cerr);
    qApp->installNativeEventFilter(&destroyedWindowGuard_);
    qApp->installEventFilter(KanaAccessKeys::Instance());
    activationWatch_ = QObject::connect(qApp, &QGuiApplication::focusWindowChanged,
                                        [this](QWindow* activated) { PassActivationToModal(activated); });
}

QtScreen::~QtScreen()
{
    QObject::disconnect(activationWatch_);
    qApp->removeNativeEventFilter(&destroyedWindowGuard_);
    qApp->removeEventFilter(KanaAccessKeys::Instance());
    // Top-level windows go; the windows inside them go with them.
    std::vector<QWidget*> topLevel;
    for (auto& [hwnd, window] : windows_)
        if (window.widget->parentWidget() == nullptr)
            topLevel.push_back(window.widget);
    windows_.clear();
    for (QWidget* widget : topLevel)
        delete widget;
    help_.reset();
    FlushDeletedWindows();
}

QtScreen::Window* QtScreen::Find(ui::HWND hwnd)
{
    const auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second;
}

const QtScreen::Window* QtScreen::Find(ui::HWND hwnd) const
{
    const auto found = windows_.find(hwnd);
    return found == windows_.end() ? nullptr : &found->second;
}

Control* QtScreen::FindControl(ui::HWND dialog, int id)
{
    Window* window = Find(dialog);
    return window != nullptr && window->controls ? window->controls->Find(id) : nullptr;
}

QWidget* QtScreen::Widget(ui::HWND hwnd) const
{
    const Window* window = Find(hwnd);
    return window != nullptr ? window->widget : nullptr;
}

QWidget* QtScreen::OwnerWidget(ui::HWND owner) const
{
    QWidget* widget = Widget(owner);
    return widget != nullptr ? widget->window() : nullptr;
}

QPoint QtScreen::ClientOrigin(ui::HWND hwnd) const
{
    QWidget* widget = Widget(hwnd);
    if (widget == nullptr)
        return {};
    if (auto* frame = qobject_cast<QMainWindow*>(widget); frame && frame->centralWidget())
        return frame->centralWidget()->mapToGlobal(QPoint(0, 0));
    return widget->mapToGlobal(QPoint(0, 0));
}

void QtScreen::CreateFrameWindow(ui::HWND hwnd, const ui::FrameDescription& frame)
{
    auto* window = new FrameWindow(QSize(frame.width, frame.height), [this, hwnd] { Post(hwnd, ui::WM_CLOSE, 0, 0); });
    window->setWindowFlags(FrameFlags(frame.style));
    window->setWindowTitle(ToQString(frame.caption));
    if (frame.icon != nullptr) {
        // Every window of the program takes it: message boxes, Qt's dialogs, the help window.
        QApplication::setWindowIcon(IconImage(*frame.icon));
        icons_.assign(1, *frame.icon);
    }
    const auto command = [this, hwnd](int id) { Post(hwnd, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), 0); };
    if (frame.menu != nullptr)
        BuildMenuBar(window->menuBar(), *frame.menu, command);
    Window entry;
    entry.widget = window;
    if (frame.accelerators != nullptr) {
        for (const ui::AcceleratorEntry& key : frame.accelerators->entries) {
            auto* action = new QAction(window);
            action->setShortcut(KeySequence(key));
            action->setShortcutContext(Qt::WindowShortcut);
            const int id = key.command;
            QObject::connect(action, &QAction::triggered, window, [command, id] { command(id); });
            window->addAction(action);
            entry.accelerators.push_back(action);
        }
    }
    if (frame.menu != nullptr && !window->menuBar()->actions().isEmpty()) {
        // F10 opens the menu bar's first menu, as Alt and its access keys reach the others.
        auto* menuKey = new QAction(window);
        menuKey->setShortcut(QKeySequence(Qt::Key_F10));
        menuKey->setShortcutContext(Qt::WindowShortcut);
        QMenuBar* bar = window->menuBar();
        QObject::connect(menuKey, &QAction::triggered, bar, [bar] { bar->setActiveAction(bar->actions().front()); });
        window->addAction(menuKey);
        entry.accelerators.push_back(menuKey);
    }
    // The native window exists from here on, so the frame the window system adds is known.
    window->winId();
    window->FitOuterSize();
    windows_[hwnd] = std::move(entry);
    if (frame.style & ui::WS_VISIBLE)
        window->show();
}

void QtScreen::CreateDialogWindow(ui::HWND hwnd, const ui::DialogTemplate& dialog, ui::HWND owner)
{
    const QFont font = DialogFont(dialog.fontSize);
    const DialogUnits units(font);
    ControlReports reports;
    reports.clicked = [this, hwnd](int id) { ReportClick(hwnd, id); };
    reports.selected = [this, hwnd](int id, int index) { ReportSelection(hwnd, id, index); };
    reports.typed = [this, hwnd](int id, std::string_view text) { ReportTyping(hwnd, id, text); };
    reports.doubleClicked = [this, hwnd](int id) {
        Post(hwnd, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), ui::LBN_DBLCLK);
    };
    Window entry;
    entry.parent = owner;
    QWidget* widget = nullptr;
    if (dialog.style & ui::WS_CHILD) {
        // A page inside its parent: the form view fills the frame's client area.
        QWidget* parent = Widget(owner);
        auto* page = new QWidget(parent);
        if (auto* frame = qobject_cast<QMainWindow*>(parent))
            frame->setCentralWidget(page);
        widget = page;
    } else {
        auto* window = new DialogWindow(
            dialog, [this, hwnd] { Post(hwnd, ui::WM_COMMAND, static_cast<ui::WPARAM>(ui::IDCANCEL), ui::BN_CLICKED); },
            [this, hwnd] { Post(hwnd, ui::WM_CLOSE, 0, 0); });
        window->setWindowTitle(ToQString(dialog.caption));
        window->setFixedSize(units.ToPixelsSize(dialog.cx, dialog.cy));
        // The template places the dialog from the top left of its owner's client area; like the
        // platform, the screen keeps the dialog on the screen.
        window->move(OnScreen(ClientOrigin(owner) + units.ToPixels(dialog.x, dialog.y), window->size()));
        window->winId();
        if (QWidget* ownerWidget = OwnerWidget(owner); ownerWidget && ownerWidget->windowHandle())
            window->windowHandle()->setTransientParent(ownerWidget->windowHandle());
        widget = window;
    }
    widget->setFont(font);
    if (colours_)
        UseDialogColours(widget, *colours_);
    entry.controls = std::make_unique<DialogControls>(widget, dialog, units, icons_, reports);
    entry.widget = widget;
    windows_[hwnd] = std::move(entry);
    if (dialog.style & ui::WS_VISIBLE)
        widget->show();
}

void QtScreen::DestroyWindow(ui::HWND hwnd)
{
    Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    // Pages inside go with it, if the window system has not destroyed them first: their widgets
    // are Qt children of this one.
    std::vector<ui::HWND> children;
    for (const auto& [child, entry] : windows_)
        if (entry.parent == hwnd && entry.widget->parentWidget() != nullptr)
            children.push_back(child);
    for (ui::HWND child : children)
        windows_.erase(child);
    // Hidden and forgotten now, deleted once Qt is back in the loop: the widget may be in the
    // middle of handling the event that led here.
    QWidget* widget = window->widget;
    NoteHidden(widget);
    widget->hide();
    widget->deleteLater();
    awaitingDeletion_.emplace_back(widget);
    windows_.erase(hwnd);
}

void QtScreen::ShowWindow(ui::HWND hwnd, bool show)
{
    Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    QWidget* widget = window->widget;
    const std::uint64_t request = ++window->showRequests;
    if (!show) {
        NoteHidden(widget);
        widget->hide();
        return;
    }
    const std::int64_t settleMs = ModalSettleMsLeft(widget);
    if (settleMs <= 0) {
        widget->show();
        return;
    }
    // Shown once the window system has settled, unless the window was hidden, shown or destroyed
    // meanwhile (the timer goes with the widget).
    QTimer::singleShot(std::chrono::milliseconds(settleMs), widget, [this, hwnd, request] {
        if (Window* later = Find(hwnd); later != nullptr && later->showRequests == request)
            later->widget->show();
    });
}

void QtScreen::NoteHidden(QWidget* widget)
{
    if (widget->isWindow() && widget->isVisible())
        lastTopLevelHiddenNs_ = MonotonicNs();
}

// A modal window that maps while the window manager and Qt still pass the focus among the windows
// of the one that just closed (the previous prompt, the processing dialog shown while a medium was
// read) can have Qt's idea of the active window flip to its blocked owner and back in its first
// milliseconds, and a key typed ahead then is dropped: on fast media the next prompt came within
// 40 ms of the last one's closing, and 1 key in a few hundred was lost. Under X11 a modal window
// that follows a closed window that closely waits until that closing is kSettleMs old.
std::int64_t QtScreen::ModalSettleMsLeft(const QWidget* widget) const
{
    constexpr std::int64_t kSettleMs = 150;
    if (!widget->isWindow() || widget->windowModality() == Qt::NonModal ||
        QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    return kSettleMs - (MonotonicNs() - lastTopLevelHiddenNs_) / 1'000'000;
}

void QtScreen::EnableWindow(ui::HWND hwnd, bool enable)
{
    Window* window = Find(hwnd);
    if (window == nullptr)
        return;
    window->widget->setEnabled(enable);
    // Keys of a disabled frame reach nothing, as its buttons and menu do not.
    for (QAction* action : window->accelerators)
        action->setEnabled(enable);
}

void QtScreen::SetWindowText(ui::HWND hwnd, std::string_view text)
{
    QWidget* widget = Widget(hwnd);
    if (widget != nullptr && widget->isWindow())
        widget->setWindowTitle(ToQString(text));
}

ui::HWND QtScreen::GetActiveWindow() const
{
    const QWidget* active = QApplication::activeWindow();
    if (active == nullptr)
        return ui::kNoWindow;
    for (const auto& [hwnd, window] : windows_)
        if (window.widget == active)
            return hwnd;
    return ui::kNoWindow;
}

void QtScreen::SetDlgItemText(ui::HWND dialog, int id, std::string_view text)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr)
        return;
    const auto drawLater = [this, dialog, id](const std::string& newest) {
        if (Control* due = FindControl(dialog, id))
            DialogControls::SetText(*due, newest);
    };
    if (textPacer_.DrawNow(control->widget, text, drawLater))
        DialogControls::SetText(*control, text);
}

void QtScreen::EnableDlgItem(ui::HWND dialog, int id, bool enable)
{
    if (Control* control = FindControl(dialog, id))
        control->widget->setEnabled(enable);
}

void QtScreen::SetFocusToDlgItem(ui::HWND dialog, int id)
{
    Control* control = FindControl(dialog, id);
    if (control == nullptr)
        return;
    DrawFocus(control->widget->window());
    control->widget->setFocus(Qt::TabFocusReason);
}

void QtScreen::CheckDlgButton(ui::HWND dialog, int id, int state)
{
    if (Control* control = FindControl(dialog, id))
        DialogControls::SetCheck(*control, state);
}

void QtScreen::ResetContent(ui::HWND dialog, int id)
{
    if (Control* control = FindControl(dialog, id))
        DialogControls::ClearItems(*control);
}

void QtScreen::InsertString(ui::HWND dialog, int id, int index, std::string_view text)
{
    if (Control* control = FindControl(dialog, id))
        DialogControls::InsertItem(*control, index, text);
}

void QtScreen::SetItemTip(ui::HWND dialog, int id, int index, std::string_view tip, bool fixedDrive)
{
    if (Control* control = FindControl(dialog, id))
        DialogControls::SetItemTip(*control, index, tip, fixedDrive);
}

void QtScreen::SetCurSel(ui::HWND dialog, int id, int index)
{
    if (Control* control = FindControl(dialog, id))
        DialogControls::SetSelection(*control, index);
}

int QtScreen::MessageBox(ui::HWND owner, std::string_view text, std::string_view caption, ui::UINT type)
{
    return RunMessageBox(OwnerWidget(owner), text, caption, type, colours_);
}

void QtScreen::SetDialogColours(std::uint32_t background, std::uint32_t text)
{
    // The platform writes a colour as 0x00BBGGRR.
    const auto colour = [](std::uint32_t bgr) {
        return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                      static_cast<int>((bgr >> 16) & 0xFF));
    };
    colours_ = DialogColours{colour(background), colour(text)};
}

void QtScreen::MessageBeep(ui::UINT)
{
    QApplication::beep();
}

void QtScreen::ShowNotice(std::string_view title, std::string_view text)
{
    media::SendDesktopNotice(ToQString(title).toStdString(), ToQString(text).toStdString());
}

std::optional<std::string> QtScreen::GetFileName(const ui::FileDialogRequest& request)
{
    return RunFileDialog(OwnerWidget(request.owner), request, colours_);
}

std::optional<std::string> QtScreen::ChooseDirectory(const ui::DirectoryRequest& request)
{
    return RunDirectoryChooser(OwnerWidget(request.owner), ToQString(request.title), request.initialDirectory,
                               colours_);
}

void QtScreen::ShowHelp(ui::HWND, std::string_view title, std::string_view contents)
{
    if (!help_)
        help_ = std::make_unique<HelpWindow>();
    help_->Show(title, contents);
}

void QtScreen::FlushDeletedWindows()
{
    // The framework waits or pumps only from its own loops, never from inside a handler of one of
    // these widgets, so they can go now. Only the screen's own widgets go: other objects' deferred
    // deletions keep Qt's rules.
    for (const QPointer<QWidget>& widget : awaitingDeletion_)
        delete widget.data();
    awaitingDeletion_.clear();
}

void QtScreen::WaitForEvents()
{
    FlushDeletedWindows();
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void QtScreen::ProcessPendingEvents()
{
    FlushDeletedWindows();
    textPacer_.Pumped();
    if (DueToLookAtEvents())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// An operation takes a pump step at every block, thousands of times a second, and each look at the
// window system's queue costs a poll and whatever repaints wait. Looking when a millisecond has
// passed since the last look keeps a click on Cancel waiting a millisecond at most, at the cost of
// one clock reading (no system call) per step.
bool QtScreen::DueToLookAtEvents()
{
    constexpr std::int64_t kLookIntervalNs = 1'000'000;
    const std::int64_t nowNs = MonotonicNs();
    if (nowNs - lastLookNs_ < kLookIntervalNs)
        return false;
    lastLookNs_ = nowNs;
    return true;
}

void QtScreen::SetModality(QWidget* widget, Qt::WindowModality modality)
{
    if (widget->windowModality() == modality)
        return;
    // Qt takes a new modality only while the window is hidden. The framework makes a dialog modal
    // before it first shows and destroys it before its modality ends, so a visible window is rare
    // here; hiding and showing one again can leave it unmapped under a window manager.
    const bool visible = widget->isVisible();
    if (visible)
        widget->hide();
    widget->setWindowModality(modality);
    if (visible)
        widget->show();
}

void QtScreen::BeginModal(ui::HWND dialog)
{
    // Modal to its owner, as on the platform: the owner and the windows that own it take no input,
    // other windows (the help window) stay usable. The owner is the dialog's transient parent.
    if (QWidget* widget = Widget(dialog))
        SetModality(widget, Qt::WindowModal);
}

void QtScreen::EndModal(ui::HWND dialog)
{
    if (QWidget* widget = Widget(dialog))
        SetModality(widget, Qt::NonModal);
}

// Qt can activate a window that a modal dialog blocks, and then sends it the keys that the window
// system delivers to the dialog, where they are dropped. It happens when one modal dialog closes
// and the next opens within the same turn of the event loop while a modeless window of the same
// owner (the processing dialog) is shown: the window manager focuses the modeless window on the
// way, Qt hands that focus to the owner instead of the new dialog, and the window manager's answer
// for the owner arrives after the dialog's own activation. The dialog then holds the window
// system's focus and takes no key until it is clicked. Asking for the dialog's activation again
// makes the window manager offer it the focus once more, which sets Qt right.
void QtScreen::PassActivationToModal(QWindow* activated)
{
    // The innermost modal window: a dialog in its modal loop, a message box or a file dialog.
    QWidget* modal = QApplication::activeModalWidget();
    if (activated == nullptr || modal == nullptr || !modal->isVisible() || modal->windowHandle() == nullptr)
        return;
    if (!BlockedByModal(activated, modal->windowHandle()))
        return;
    modal->windowHandle()->requestActivate();
    // The window manager can pass over one request (it ranks them by the time of the user's last
    // input); while Qt still holds the blocked window active, ask again.
    QTimer::singleShot(kActivationRetryMs, modal, [this] { PassActivationToModal(QGuiApplication::focusWindow()); });
}

} // namespace qtscreen
