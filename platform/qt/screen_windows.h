#pragma once

#include <QColor>
#include <QDialog>
#include <QMainWindow>

#include <functional>
#include <span>

#include "platform/qt/dialog_controls.h"
#include "platform/ui/resource_types.h"

// The Qt windows of the screen: a dialog made from a template, and the main frame. They turn what
// the user does to the window itself (Escape, the close button, Close in the window menu) into
// callbacks and never close, hide or end themselves: the program decides.

namespace qtscreen {

// The background and text colours of the program's dialogs, message boxes and form.
struct DialogColours {
    QColor background;
    QColor text;
};

// Gives a window the dialog colours; children without colours of their own take them too.
void UseDialogColours(QWidget* window, const DialogColours& colours);

// Has the window draw its focused control as focused from now on, as the platform does from the
// start; Qt draws the focus only once keys have moved it, and forgets that when a window shows.
void DrawFocus(QWidget* window);

// A top-level dialog window from a template, fixed to the template's size. Escape reports the
// cancel command, a close request reports a close; neither ends the dialog, and a disabled dialog
// reports neither. A dialog is never minimized: a window manager that minimizes it anyway (and the
// main window that owns it, with it) finds it shown again at once.
class DialogWindow : public QDialog {
public:
    DialogWindow(const ui::DialogTemplate& dialog, std::function<void()> onEscape, std::function<void()> onClose);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::function<void()> onEscape_;
    std::function<void()> onClose_;
};

// The main frame: a window of a fixed outer size (frame included), so that a window manager offers
// neither resizing nor maximizing, and that leaves full screen as soon as a window manager puts it
// there. A close request (the title bar's button, Alt+F4, the window
// menu's Close) is reported instead of closing, and not at all while the frame is disabled.
class FrameWindow : public QMainWindow {
public:
    FrameWindow(QSize outerSize, std::function<void()> onClose);

    // Sets the window's size so that, with the frame the window system draws, it is outerSize.
    void FitOuterSize();

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QSize outerSize_;
    // Whether the size has been fitted to a frame the window system reported.
    bool fittedToFrame_ = false;
    std::function<void()> onClose_;
};

} // namespace qtscreen
