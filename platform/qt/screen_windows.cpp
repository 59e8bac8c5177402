#include "platform/qt/screen_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMoveEvent>
#include <QPalette>
#include <QWindow>

namespace qtscreen {

void UseDialogColours(QWidget* window, const DialogColours& colours)
{
    QPalette palette = window->palette();
    palette.setColor(QPalette::Window, colours.background);
    palette.setColor(QPalette::WindowText, colours.text);
    window->setPalette(palette);
    window->setAutoFillBackground(true);
}

void DrawFocus(QWidget* window)
{
    window->setAttribute(Qt::WA_KeyboardFocusChange);
}

namespace {

Qt::WindowFlags DialogFlags(std::uint32_t style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint;
    if ((style & ui::WS_CAPTION) == ui::WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    else
        flags |= Qt::FramelessWindowHint;
    if (style & ui::WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// The top-level widget whose window owns this one (its transient parent), or null.
QWidget* OwnerOf(QWidget* widget)
{
    const QWindow* owner = widget->windowHandle() != nullptr ? widget->windowHandle()->transientParent() : nullptr;
    if (owner == nullptr)
        return nullptr;
    for (QWidget* topLevel : QApplication::topLevelWidgets())
        if (topLevel->windowHandle() == owner)
            return topLevel;
    return nullptr;
}

} // namespace

DialogWindow::DialogWindow(const ui::DialogTemplate& dialog, std::function<void()> onEscape,
                           std::function<void()> onClose)
    : QDialog(nullptr, DialogFlags(dialog.style)), onEscape_(std::move(onEscape)), onClose_(std::move(onClose))
{
    // Qt would offer a size grip in a dialog with a layout; these dialogs have a fixed size.
    setSizeGripEnabled(false);
}

void DialogWindow::reject()
{
    onEscape_();
}

void DialogWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // The window manager delivers a close to a disabled window too; it takes no input.
    if (isEnabled())
        onClose_();
}

void DialogWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DrawFocus(this);
}

void DialogWindow::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // A minimized dialog would hide the question the program waits on; with its owner minimized
    // too, nothing of the program would be left on the screen. Not from inside the state change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isMinimized()) {
                setWindowState(windowState() & ~Qt::WindowMinimized);
                if (QWidget* owner = OwnerOf(this))
                    owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
                show();
                activateWindow();
            }
        },
        Qt::QueuedConnection);
}

FrameWindow::FrameWindow(QSize outerSize, std::function<void()> onClose)
    : outerSize_(outerSize), onClose_(std::move(onClose))
{
}

void FrameWindow::FitOuterSize()
{
    if (outerSize_.isEmpty())
        return;
    const QMargins margins = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    if (!margins.isNull())
        fittedToFrame_ = true;
    const QSize inner(outerSize_.width() - margins.left() - margins.right(),
                      outerSize_.height() - margins.top() - margins.bottom());
    // The same minimum and maximum size is what tells a window manager the window has a fixed
    // size: it then offers no resizing and no maximize button.
    setFixedSize(inner);
}

void FrameWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // The window manager delivers a close to a disabled window too; it takes no input, and an
    // operation that disabled it must not end with the program.
    if (isEnabled())
        onClose_();
}

void FrameWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    DrawFocus(this);
}

void FrameWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isFullScreen())
        return;
    // The window has one size, frame included; a window manager that makes it full screen anyway
    // (a key binding, a pager) finds it back in its frame at once. Not from inside the state change.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isFullScreen())
                setWindowState(windowState() & ~Qt::WindowFullScreen);
        },
        Qt::QueuedConnection);
}

void FrameWindow::moveEvent(QMoveEvent* event)
{
    QMainWindow::moveEvent(event);
    // A window manager reports the frame it draws only once it has framed the window, which moves
    // it; fit the size then, once.
    if (fittedToFrame_ || windowHandle() == nullptr || windowHandle()->frameMargins().isNull())
        return;
    fittedToFrame_ = true;
    FitOuterSize();
}

} // namespace qtscreen
