#pragma once

#include <QPalette>
#include <QString>
#include <QWidget>

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/qt/qt_screen.h"
#include "platform/ui/screen.h"
#include "tests/support/qt_user.h"

// What the Qt screen's tests share: a queue that records what the screen reports, the main frame
// as the framework describes it, clicks and keys that go through the window system (so that Qt's
// modality applies, as it does to a user; the user's own acts are in qt_user.h), running code from a timer while a
// modal Qt dialog is up, and pictures of windows written into the build tree.

namespace ui {

// Messages compare and print in test failures; found by argument lookup, hence here.
bool operator==(const MSG& a, const MSG& b);
void PrintTo(const MSG& message, std::ostream* out);

} // namespace ui

namespace qtscreen::test {

// What each test's own screen is given: no command-line arguments; and the handles of the windows
// the tests make on it: a frame, its form page, one dialog.
inline int noArguments = 0;
inline constexpr ui::HWND kFrame = 1;
inline constexpr ui::HWND kForm = 2;
inline constexpr ui::HWND kDialog = 3;

// Records what the screen reports, each report as the command message it stands for: a click
// BN_CLICKED, a choice CBN_SELCHANGE (LBN_SELCHANGE), typing EN_CHANGE; with the index chosen and
// the text typed beside.
class RecordingSink : public ui::ScreenInput {
public:
    void PostMessage(ui::HWND hwnd, ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override
    {
        messages.push_back({hwnd, message, wParam, lParam});
    }
    void ButtonClicked(ui::HWND dialog, int id) override { Command(dialog, id, ui::BN_CLICKED); }
    void ItemSelected(ui::HWND dialog, int id, int index) override
    {
        Command(dialog, id, ui::CBN_SELCHANGE);
        chosen.push_back(index);
    }
    void TextTyped(ui::HWND dialog, int id, std::string_view text) override
    {
        Command(dialog, id, ui::EN_CHANGE);
        typed.emplace_back(text);
    }

    std::vector<ui::MSG> messages;
    std::vector<int> chosen;
    std::vector<std::string> typed;

private:
    void Command(ui::HWND dialog, int id, ui::LPARAM code)
    {
        messages.push_back({dialog, ui::WM_COMMAND, static_cast<ui::WPARAM>(id), code});
    }
};

// The template with this id among the program's resources; fails the test when missing.
const ui::DialogTemplate& ProgramDialog(int id);

// The main frame as the program describes it: caption, style without a maximize box, 230 by 270
// pixels, menu 2, accelerators 2 and icon 2.
ui::FrameDescription ProgramFrame();

void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// Shows a top-level window and waits until Qt reports it exposed and active.
bool ShowAndActivate(QWidget* window);

// Runs action from the event loop as soon as a top-level widget of type T is visible, polling, and
// gives up after a safety timeout so a dialog that never comes cannot hang the test.
void WhenVisible(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action);

template <typename T> T* VisibleTopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
            return found;
    return nullptr;
}

// Writes a picture of the window into the build tree; returns the file, or nothing on failure.
// Under a desktop look named by PARVOLIN_TEST_LOOK (a platform theme the run is given), the
// pictures go into a directory of that name.
QString SavePicture(QWidget* window, const QString& name);

// The application's palette as the desktop gave it, before any screen of the program chose its own.
const QPalette& DesktopPalette();

} // namespace qtscreen::test
