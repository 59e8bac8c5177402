/*
 * Helpers for tests that drive the program's real Qt windows: they look up dialogs and the main
 * frame in the program's resources, send keys, wait for windows and save pictures of them. Window
 * messages also get a comparison and a readable printout, placed in their own namespace so that
 * GoogleTest finds them by argument lookup.
 */
#include "tests/support/qt_harness.h"

#include "platform/ui/resources.h"

#include <QDialog>
#include <QDir>
#include <QPixmap>
#include <QPoint>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "res/program_resources.h"

namespace ui {

bool operator==(const MSG& a, const MSG& b)
{
    return a.hwnd == b.hwnd && a.message == b.message && a.wParam == b.wParam && a.lParam == b.lParam;
}

void PrintTo(const MSG& message, std::ostream* out)
{
    *out << "{hwnd " << message.hwnd << ", message 0x" << std::hex << message.message << std::dec << ", wParam "
         << message.wParam << ", lParam " << message.lParam << "}";
}

} // namespace ui

namespace qtscreen::test {

namespace {

constexpr int kPollMilliseconds = 20;
// Counted in polls of 20 ms, so the wait gives up at the 251st tick, nominally after 5020 ms.
constexpr int kSafetyMilliseconds = 5000;

} // namespace

const ui::DialogTemplate& ProgramDialog(int id)
{
    // In the language in use, as the program finds it.
    if (const ui::DialogTemplate* dialog = ui::FindDialogTemplate(res::ProgramResources(), id))
        return *dialog;
    // Records a failure without stopping the test; the first template is returned only so that the
    // reference is valid.
    ADD_FAILURE() << "no dialog template " << id;
    return res::ProgramResources().dialogs.front();
}

ui::FrameDescription ProgramFrame()
{
    const ui::ResourceSet& resources = res::ProgramResources();
    ui::FrameDescription frame;
    frame.caption = "Parvolin";
    frame.style = ui::WS_CAPTION | ui::WS_SYSMENU | ui::WS_THICKFRAME | ui::WS_MINIMIZEBOX;
    frame.width = 230;
    frame.height = 270;
    frame.menu = ui::FindMenu(resources, 2);
    // The loops go by reference, so the frame points at the resource set's own entries and not at
    // copies that end with the loop.
    for (const ui::AcceleratorTable& table : resources.accelerators)
        if (table.id == 2)
            frame.accelerators = &table;
    for (const ui::IconResource& icon : resources.icons)
        if (icon.id == 2)
            frame.icon = &icon;
    return frame;
}

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The window handle exists only once the native window has been made, so the widget has to be
    // shown first.
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

bool ShowAndActivate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowExposed(window) && QTest::qWaitForWindowActive(window);
}

void WhenVisible(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action)
{
    auto* timer = new QTimer;
    auto elapsed = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, find, action] {
        *elapsed += kPollMilliseconds;
        if (QWidget* widget = find()) {
            // Stopped before the action, which may run an event loop of its own in which the timer
            // would fire again.
            timer->stop();
            action(widget);
            timer->deleteLater();
        } else if (*elapsed > kSafetyMilliseconds) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected window did not show";
            // Whatever modal dialog is up is ended, so the test goes on and reports.
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->done(0);
        }
    });
    timer->start(kPollMilliseconds);
}

QString SavePicture(QWidget* window, const QString& name)
{
    QString directory = QStringLiteral(PARVOLIN_PICTURE_DIR);
    if (const QString look = qEnvironmentVariable("PARVOLIN_TEST_LOOK"); !look.isEmpty())
        directory += u'/' + look;
    QDir().mkpath(directory);
    const QString file = directory + u'/' + name + QStringLiteral(".png");
    // An empty string tells the caller that the picture could not be saved.
    return window->grab().save(file) ? file : QString();
}

const QPalette& DesktopPalette()
{
    // The main function asks first, before any test makes a screen.
    static const QPalette desktop = QApplication::palette();
    return desktop;
}

} // namespace qtscreen::test
