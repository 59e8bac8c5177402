/*
 * Each test puts input into a real frame window and compares what arrives in sink_.messages, field
 * by field, with the messages the framework should receive. The fixture builds the same start for
 * all of them: a connected sink, the frame, and form 101 inside it. The sink accumulates, so a
 * test that makes several inputs clears it before each one it compares. Menu items and
 * accelerators report from kFrame with a last field of 0, while the form's buttons report from
 * kForm with BN_CLICKED. Tests that send keys or clicks show and activate the frame first.
 */
#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include "tests/support/qt_harness.h"

// The main frame on the Qt screen: its outer size and frame style, its caption, the menu with its
// access keys, and the keys and clicks that reach the framework as commands.

namespace qtscreen::test {
namespace {

class MainFrame : public testing::Test {
protected:
    MainFrame() : screen_(noArguments, nullptr)
    {
        screen_.Connect(sink_);
        // The frame comes before the form, which names kFrame as the window it belongs to.
        screen_.CreateFrameWindow(kFrame, ProgramFrame());
        screen_.CreateDialogWindow(kForm, ProgramDialog(101), kFrame);
        // The cast is unchecked, so it relies on the frame being a QMainWindow. The pointer is
        // borrowed from the screen and holds only until kFrame is destroyed.
        frame_ = static_cast<QMainWindow*>(screen_.Widget(kFrame));
    }

    // A control's object name is its id in decimal, so id 101 is looked up as "101". The result is
    // null when the form has no push button of that name.
    QPushButton* FormButton(int id) const
    {
        return screen_.Widget(kForm)->findChild<QPushButton*>(QString::number(id));
    }

    QtScreen screen_;
    RecordingSink sink_;
    QMainWindow* frame_;
};

TEST_F(MainFrame, Is230By270WithItsFrameHasNoMaximizeBoxAndShowsTheProgramTitle)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    // The window manager may report its borders a little after the window appears, and
    // frameGeometry() counts them.
    QTest::qWait(20);
    EXPECT_EQ(frame_->frameGeometry().size(), QSize(230, 270));
    const Qt::WindowFlags flags = frame_->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(frame_->windowTitle(), QStringLiteral("Parvolin"));
    EXPECT_EQ(screen_.GetActiveWindow(), kFrame);
    // The three buttons of the form show whole inside the window.
    const std::pair<int, const char16_t*> buttons[] = {{101, u"コピー"}, {102, u"復元"}, {120, u"終了"}};
    for (const auto& [id, label] : buttons) {
        QPushButton* button = FormButton(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->text(), QString::fromUtf16(label));
        EXPECT_TRUE(button->isVisible());
        // The button's rectangle is moved into the frame's coordinates, so a button cut off at any
        // edge fails here.
        EXPECT_TRUE(frame_->rect().contains(QRect(button->mapTo(frame_, QPoint(0, 0)), button->size())));
    }
}

TEST_F(MainFrame, MenuShowsTheRomanAccessKeysAndPostsItsCommands)
{
    struct Item {
        const char16_t* text; // empty for a separator
        int id;
    };
    struct Popup {
        const char16_t* title;
        std::vector<Item> items;
    };
    const Popup expected[] = {
        {u"ﾌｧｲﾙ(&F)", {{u"コピー(&C)", 101}, {u"復元(&F)", 102}, {u"", 0}, {u"終了(&X)", 57665}}},
        {u"ﾍﾙﾌﾟ(&H)", {{u"ヘルプ(&H)", 57669}, {u"バージョン情報(&A)...", 57664}}},
    };
    const QList<QAction*> popups = frame_->menuBar()->actions();
    // The sizes must match before the loop, since it indexes both lists with the same p.
    ASSERT_EQ(static_cast<std::size_t>(popups.size()), std::size(expected));
    for (std::size_t p = 0; p < std::size(expected); ++p) {
        EXPECT_EQ(popups[static_cast<qsizetype>(p)]->text(), QString::fromUtf16(expected[p].title));
        ASSERT_NE(popups[static_cast<qsizetype>(p)]->menu(), nullptr);
        const QList<QAction*> items = popups[static_cast<qsizetype>(p)]->menu()->actions();
        ASSERT_EQ(static_cast<std::size_t>(items.size()), expected[p].items.size());
        for (std::size_t i = 0; i < expected[p].items.size(); ++i) {
            const Item& item = expected[p].items[static_cast<qsizetype>(i)];
            EXPECT_EQ(items[static_cast<qsizetype>(i)]->isSeparator(), item.id == 0);
            if (item.id == 0)
                continue;
            EXPECT_EQ(items[static_cast<qsizetype>(i)]->text(), QString::fromUtf16(item.text));
            sink_.messages.clear();
            // trigger() runs the action without opening the menu, so this checks the command
            // binding apart from keys and mouse.
            items[static_cast<qsizetype>(i)]->trigger();
            EXPECT_EQ(sink_.messages,
                      (std::vector<ui::MSG>{{kFrame, ui::WM_COMMAND, static_cast<ui::WPARAM>(item.id), 0}}));
        }
    }
}

TEST_F(MainFrame, AcceleratorsPostTheirCommandsOnlyWhileTheFrameIsEnabled)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    struct Key {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int command;
    };
    const Key keys[] = {
        {Qt::Key_N, Qt::ControlModifier, 57600},    {Qt::Key_O, Qt::ControlModifier, 57601},
        {Qt::Key_S, Qt::ControlModifier, 57603},    {Qt::Key_Backspace, Qt::AltModifier, 57643},
        {Qt::Key_Delete, Qt::ShiftModifier, 57635}, {Qt::Key_Insert, Qt::ControlModifier, 57634},
        {Qt::Key_Insert, Qt::ShiftModifier, 57637}, {Qt::Key_F6, Qt::NoModifier, 57680},
        {Qt::Key_F6, Qt::ShiftModifier, 57681},
    };
    for (const Key& key : keys) {
        // With a fresh list for each key, a shortcut that posted twice would fail as well as one
        // that posted nothing.
        sink_.messages.clear();
        PressKey(frame_, key.key, key.modifiers);
        EXPECT_EQ(sink_.messages,
                  (std::vector<ui::MSG>{{kFrame, ui::WM_COMMAND, static_cast<ui::WPARAM>(key.command), 0}}))
            << "command " << key.command;
    }
    screen_.EnableWindow(kFrame, false);
    sink_.messages.clear();
    // The loop has just shown that Ctrl+S posts 57603, so silence here comes from the disabled
    // frame. The form's button falls silent with it.
    PressKey(frame_, Qt::Key_S, Qt::ControlModifier);
    Click(FormButton(101));
    EXPECT_TRUE(sink_.messages.empty());
    screen_.EnableWindow(kFrame, true);
    Click(FormButton(101));
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kForm, ui::WM_COMMAND, 101, ui::BN_CLICKED}}));
}

TEST_F(MainFrame, F10OpensTheFirstMenuOnlyWhileTheFrameIsEnabled)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    QMenuBar* bar = frame_->menuBar();
    screen_.EnableWindow(kFrame, false);
    PressKey(frame_, Qt::Key_F10);
    EXPECT_EQ(bar->activeAction(), nullptr);
    screen_.EnableWindow(kFrame, true);
    PressKey(frame_, Qt::Key_F10);
    ASSERT_NE(bar->activeAction(), nullptr);
    EXPECT_EQ(bar->activeAction()->text(), QString::fromUtf16(u"ﾌｧｲﾙ(&F)"));
    // Opening a menu is navigation: no command is posted until an item is picked.
    EXPECT_TRUE(sink_.messages.empty());
}

// A key that types a kana, as the keyboard's kana input mode delivers it: the kana as the key's code
// and its text.
void PressKana(QWindow* window, char16_t kana, Qt::KeyboardModifiers modifiers)
{
    // The key goes to the QWindow rather than to a widget, so Qt's shortcut handling sees it
    // first. For ﾌ the key code is 0xFF8C, the character's own code unit.
    QTest::sendKeyEvent(QTest::Click, window, static_cast<Qt::Key>(kana), QString(QChar(kana)), modifiers);
}

TEST_F(MainFrame, TheKanaAccessKeysOpenTheMenusAndPickTheirItemsAsTheLettersDo)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    QMenuBar* bar = frame_->menuBar();
    struct Pick {
        char16_t menu;
        char16_t item;
        int command;
    };
    // A kana's meaning depends on where it is typed: Alt+ﾌ on the frame opens the first menu, and
    // a plain ﾌ inside that menu picks 102.
    const Pick picks[] = {
        {u'ﾌ', u'ｺ', 101}, {u'ﾌ', u'ﾌ', 102}, {u'ﾌ', u'ﾘ', 57665}, {u'ﾍ', u'ﾍ', 57669}, {u'ﾍ', u'ﾊ', 57664},
    };
    for (const Pick& pick : picks) {
        SCOPED_TRACE(pick.command);
        sink_.messages.clear();
        PressKana(frame_->windowHandle(), pick.menu, Qt::AltModifier);
        ASSERT_NE(bar->activeAction(), nullptr);
        QMenu* menu = bar->activeAction()->menu();
        // An open menu is a window of its own, and the item's kana is sent to that window, so it
        // has to be on screen first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        PressKana(menu->windowHandle(), pick.item, Qt::NoModifier);
        EXPECT_EQ(sink_.messages,
                  (std::vector<ui::MSG>{{kFrame, ui::WM_COMMAND, static_cast<ui::WPARAM>(pick.command), 0}}));
        // The pick must also close the menu, or the next round's Alt key would meet one still
        // open.
        EXPECT_FALSE(menu->isVisible());
    }
    // A kana that no label carries does nothing, nor does a menu's kana while the frame is disabled.
    PressKana(frame_->windowHandle(), u'ﾇ', Qt::AltModifier);
    EXPECT_EQ(bar->activeAction(), nullptr);
    screen_.EnableWindow(kFrame, false);
    PressKana(frame_->windowHandle(), u'ﾌ', Qt::AltModifier);
    EXPECT_EQ(bar->activeAction(), nullptr);
}

TEST_F(MainFrame, ClosingItIsAskedOfTheFrameworkNotDone)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    frame_->close();
    // close() is refused and turned into a single WM_CLOSE, so the frame stays up until the
    // program itself destroys it.
    EXPECT_TRUE(frame_->isVisible());
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kFrame, ui::WM_CLOSE, 0, 0}}));
}

TEST_F(MainFrame, PictureOfTheMainWindow)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    QTest::qWait(20);
    // Only the saving is checked: a non-empty result passes, and the picture's content is not
    // compared with anything.
    EXPECT_FALSE(SavePicture(frame_, QStringLiteral("main-window")).isEmpty());
}

} // namespace
} // namespace qtscreen::test
