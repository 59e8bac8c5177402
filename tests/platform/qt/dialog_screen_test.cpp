#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "platform/qt/screen_text.h"
#include "tests/support/mock_desktop.h"
#include "tests/support/qt_harness.h"

// Dialogs on the Qt screen: what a click, a key or the close button reports, how the controls draw
// what the program sets by id, modal and modeless windows, and destroying a window.

namespace qtscreen::test {
namespace {

class DialogScreen : public testing::Test {
protected:
    DialogScreen() : screen_(noArguments, nullptr)
    {
        screen_.Connect(sink_);
        screen_.CreateFrameWindow(kFrame, ProgramFrame());
        screen_.CreateDialogWindow(kForm, ProgramDialog(101), kFrame);
        frame_ = screen_.Widget(kFrame);
    }

    template <typename T> T* Control(ui::HWND dialog, int id) const
    {
        return screen_.Widget(dialog)->findChild<T*>(QString::number(id));
    }

    QtScreen screen_;
    RecordingSink sink_;
    QWidget* frame_;
};

TEST_F(DialogScreen, ButtonsChecksAndListsPostWhatTheUserDid)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    screen_.CreateDialogWindow(kDialog, ProgramDialog(103), kFrame);
    QWidget* dialog = screen_.Widget(kDialog);
    ASSERT_TRUE(ShowAndActivate(dialog));

    Click(Control<QCheckBox>(kDialog, 104));
    EXPECT_TRUE(Control<QCheckBox>(kDialog, 104)->isChecked()) << "an auto check box toggles itself";
    // Return with the focus on a check box presses the default button; once a push button has
    // the focus it is the one Return presses, as on the platform.
    PressKey(dialog, Qt::Key_Return);
    Click(Control<QPushButton>(kDialog, 2));
    PressKey(dialog, Qt::Key_Return);
    PressKey(dialog, Qt::Key_Escape);
    dialog->close();
    EXPECT_TRUE(dialog->isVisible()) << "only the program ends a dialog";
    const std::vector<ui::MSG> expected = {
        {kDialog, ui::WM_COMMAND, 104, ui::BN_CLICKED},
        {kDialog, ui::WM_COMMAND, 1, ui::BN_CLICKED},
        {kDialog, ui::WM_COMMAND, 2, ui::BN_CLICKED},
        {kDialog, ui::WM_COMMAND, 2, ui::BN_CLICKED},
        {kDialog, ui::WM_COMMAND, ui::IDCANCEL, ui::BN_CLICKED}, // Escape
        {kDialog, ui::WM_CLOSE, 0, 0},                           // the close button, or Close in its menu
    };
    EXPECT_EQ(sink_.messages, expected);

    sink_.messages.clear();
    screen_.InsertString(kDialog, 107, 0, "[-c-]");
    screen_.InsertString(kDialog, 107, 0, "[-a-]");
    auto* combo = Control<QComboBox>(kDialog, 107);
    // Return on a closed drive list presses the default button too, and leaves the list closed.
    combo->setFocus();
    PressKey(dialog, Qt::Key_Return);
    EXPECT_FALSE(combo->view()->isVisible());
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kDialog, ui::WM_COMMAND, 1, ui::BN_CLICKED}}));
    sink_.messages.clear();
    combo->activated(1);
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kDialog, ui::WM_COMMAND, 107, ui::CBN_SELCHANGE}}));
    EXPECT_EQ(sink_.chosen, std::vector<int>{1});
    // The program's own selection is no user action.
    sink_.messages.clear();
    screen_.SetCurSel(kDialog, 107, 0);
    EXPECT_TRUE(sink_.messages.empty());
}

TEST_F(DialogScreen, ListsShowTheEntriesWhereTheProgramPutsThemAndReportTheUsersChoice)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(103), kFrame);
    auto* combo = Control<QComboBox>(kDialog, 107);
    screen_.InsertString(kDialog, 107, 0, "[-c-]");
    screen_.InsertString(kDialog, 107, 1, "[-a-]");
    screen_.InsertString(kDialog, 107, 1, "[-b-]");
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentIndex(), -1) << "a list starts with no selection";
    EXPECT_EQ(combo->itemText(0), QStringLiteral("[-c-]"));
    EXPECT_EQ(combo->itemText(1), QStringLiteral("[-b-]"));
    // A drive's medium named where the pointer rests on its entry; code page 932 in, Unicode shown.
    screen_.SetItemTip(kDialog, 107, 1, "STICK \xC3\xDE\xB0\xC0 (vfat)", false);
    EXPECT_EQ(combo->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("STICK ﾃﾞｰﾀ (vfat)"));
    EXPECT_TRUE(combo->itemIcon(1).isNull());
    EXPECT_FALSE(combo->itemData(0, Qt::ToolTipRole).isValid());
    // A fixed drive's entry is marked apart.
    screen_.SetItemTip(kDialog, 107, 0, "C:", true);
    EXPECT_FALSE(combo->itemIcon(0).isNull());
    screen_.SetCurSel(kDialog, 107, 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("[-a-]"));
    screen_.ResetContent(kDialog, 107);
    EXPECT_EQ(combo->count(), 0);

    // The program's selection reports nothing; the user's click in the list does, with the entry.
    constexpr ui::HWND kChooser = 4;
    screen_.CreateDialogWindow(kChooser, ProgramDialog(1536), kFrame);
    for (const char* entry : {"alpha", "zeta"})
        screen_.InsertString(kChooser, 1121, 0, entry);
    QWidget* chooser = screen_.Widget(kChooser);
    ASSERT_TRUE(ShowAndActivate(chooser));
    sink_.messages.clear();
    screen_.SetCurSel(kChooser, 1121, 0);
    EXPECT_TRUE(sink_.messages.empty());
    auto* list = Control<QListWidget>(kChooser, 1121);
    const QPoint itemCentre = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(chooser->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      list->viewport()->mapTo(chooser, itemCentre));
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kChooser, ui::WM_COMMAND, 1121, ui::LBN_SELCHANGE}}));
    EXPECT_EQ(sink_.chosen, std::vector<int>{1});
}

TEST_F(DialogScreen, TypingReportsTheWholeTextInCodePage932OrNoneWithoutAForm)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(1536), kFrame);
    auto* edit = Control<QLineEdit>(kDialog, 1152);
    edit->show();
    // 한 has no code page 932 form: the program could not use the text, so it reads as empty.
    for (const QChar character : QString::fromUtf16(u"A\u6587\uD55C")) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(character));
        QApplication::sendEvent(edit, &key);
    }
    EXPECT_EQ(sink_.typed, (std::vector<std::string>{"A", "A\x95\xb6", ""}));
    EXPECT_EQ(sink_.messages.back(), (ui::MSG{kDialog, ui::WM_COMMAND, 1152, ui::EN_CHANGE}));
    // What the program writes there reports nothing.
    sink_.messages.clear();
    screen_.SetDlgItemText(kDialog, 1152, "B");
    EXPECT_EQ(edit->text(), QStringLiteral("B"));
    EXPECT_TRUE(sink_.messages.empty());
}

TEST_F(DialogScreen, ANoticeGoesToTheDesktopsNotificationService)
{
    ::test::MockDesktop desktop;
    screen_.ShowNotice(
        "Parvolin",
        "3\x96\x87\x82\xcc\xd2\xc3\xde\xa8\xb1\x82\xc9\xba\xcb\xdf\xb0\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42");
    EXPECT_EQ(desktop.Notices(), std::vector<std::string>{"3枚のﾒﾃﾞｨｱにｺﾋﾟｰしました。"});
}

TEST_F(DialogScreen, TextsAndChecksShowAsTheProgramSetThem)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    // A path with '&' shows as it is.
    screen_.SetDlgItemText(kDialog, 131, "C:\\A&B\\\x95\x9c\x8c\xb3.TXT"); // C:\A&B\復元.TXT
    EXPECT_EQ(Control<QLabel>(kDialog, 131)->text(), QString::fromUtf16(u"C:\\A&B\\復元.TXT"));
    screen_.SetWindowText(kDialog, "\x8f\x88\x97\x9d"); // 処理
    EXPECT_EQ(screen_.Widget(kDialog)->windowTitle(), QString::fromUtf16(u"処理"));

    constexpr ui::HWND kOptions = 4;
    screen_.CreateDialogWindow(kOptions, ProgramDialog(103), kFrame);
    EXPECT_FALSE(Control<QCheckBox>(kOptions, 103)->isChecked()) << "a new window starts unchecked";
    screen_.CheckDlgButton(kOptions, 103, 1);
    EXPECT_TRUE(Control<QCheckBox>(kOptions, 103)->isChecked());
    screen_.EnableDlgItem(kOptions, 104, false);
    EXPECT_FALSE(Control<QCheckBox>(kOptions, 104)->isEnabled());
    // A control a template does not have is no crash.
    screen_.SetDlgItemText(kOptions, 999, "x");
}

TEST_F(DialogScreen, StaticAccessKeysMoveTheFocusToTheControlAfterThem)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(1536), kFrame);
    QLabel* directories = nullptr;
    for (QLabel* label : screen_.Widget(kDialog)->findChildren<QLabel*>())
        if (label->text() == QString::fromUtf16(u"ディレクトリ(&D):"))
            directories = label;
    ASSERT_NE(directories, nullptr);
    EXPECT_EQ(directories->buddy(), Control<QListWidget>(kDialog, 1121));
    auto* drives = Control<QLabel>(kDialog, 1091);
    EXPECT_EQ(drives->text(), QString::fromUtf16(u"ドライブ(&V):"));
    EXPECT_EQ(drives->buddy(), Control<QComboBox>(kDialog, 1137));

    // Alt and the letter, or Alt and the kana as kana input mode types it, go there.
    QWidget* dialog = screen_.Widget(kDialog);
    ASSERT_TRUE(ShowAndActivate(dialog));
    const std::pair<char16_t, QWidget*> keys[] = {
        {u'V', drives->buddy()}, {u'D', directories->buddy()}, {u'ﾄ', drives->buddy()}, {u'ﾃ', directories->buddy()}};
    for (const auto& [key, target] : keys) {
        SCOPED_TRACE(QString(QChar(key)).toStdString());
        Control<QPushButton>(kDialog, 1)->setFocus();
        QTest::sendKeyEvent(QTest::Click, dialog->windowHandle(), static_cast<Qt::Key>(key), QString(QChar(key)),
                            Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), target);
    }
}

TEST_F(DialogScreen, AModelessDialogStaysUsableWhileTheMainWindowIsDisabled)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    QWidget* dialog = screen_.Widget(kDialog);
    EXPECT_TRUE(dialog->isVisible()) << "the template is visible on creation";
    EXPECT_EQ(dialog->parentWidget(), nullptr);
    screen_.EnableWindow(kFrame, false);
    ASSERT_TRUE(ShowAndActivate(dialog));
    EXPECT_TRUE(dialog->isEnabled());
    Click(Control<QPushButton>(kDialog, 2));
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kDialog, ui::WM_COMMAND, 2, ui::BN_CLICKED}}));
}

TEST_F(DialogScreen, AModalDialogBlocksItsOwnerUntilItEnds)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    screen_.CreateDialogWindow(kDialog, ProgramDialog(104), kFrame);
    screen_.ShowWindow(kDialog, true);
    screen_.BeginModal(kDialog);
    ASSERT_TRUE(ShowAndActivate(screen_.Widget(kDialog)));
    auto* copy = Control<QPushButton>(kForm, 101);
    Click(copy);
    EXPECT_TRUE(sink_.messages.empty()) << "the main window took a click under a modal dialog";
    // A window the dialog's owner does not own, like the help window, stays usable.
    QPushButton elsewhere(QStringLiteral("elsewhere"));
    int clicks = 0;
    QObject::connect(&elsewhere, &QPushButton::clicked, [&clicks] { ++clicks; });
    ASSERT_TRUE(ShowAndActivate(&elsewhere));
    Click(&elsewhere);
    EXPECT_EQ(clicks, 1);
    ASSERT_TRUE(ShowAndActivate(screen_.Widget(kDialog)));
    Click(Control<QPushButton>(kDialog, 1));
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kDialog, ui::WM_COMMAND, 1, ui::BN_CLICKED}}));
    screen_.EndModal(kDialog);
    screen_.DestroyWindow(kDialog);
    sink_.messages.clear();
    ASSERT_TRUE(ShowAndActivate(frame_));
    Click(copy);
    EXPECT_EQ(sink_.messages, (std::vector<ui::MSG>{{kForm, ui::WM_COMMAND, 101, ui::BN_CLICKED}}));
}

TEST_F(DialogScreen, DestroyHidesAtOnceForgetsTheHandleAndDeletesTheWidgetLater)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    QPointer<QWidget> dialog = screen_.Widget(kDialog);
    ASSERT_TRUE(dialog->isVisible());
    screen_.DestroyWindow(kDialog);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(screen_.Widget(kDialog), nullptr);
    screen_.SetDlgItemText(kDialog, 131, "gone"); // reaches nothing, harms nothing
    screen_.ProcessPendingEvents();
    EXPECT_TRUE(dialog.isNull());
    // The same handle can have a new window, with the template's empty texts.
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    EXPECT_TRUE(Control<QLabel>(kDialog, 131)->text().isEmpty());
    // Destroying the frame takes the form inside it along.
    QPointer<QWidget> form = screen_.Widget(kForm);
    screen_.DestroyWindow(kFrame);
    EXPECT_EQ(screen_.Widget(kForm), nullptr);
    screen_.WaitForEvents();
    EXPECT_TRUE(form.isNull());
}

TEST_F(DialogScreen, ThePumpStepReturnsAtOnceWhenNothingWaits)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    screen_.ProcessPendingEvents();
    constexpr int kSteps = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < kSteps; ++i)
        screen_.ProcessPendingEvents();
    const double microseconds = static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kSteps;
    RecordProperty("pump_microseconds", std::to_string(microseconds));
    // A pump that waited for an event, even a millisecond, would be far above this.
    EXPECT_LT(microseconds, 50.0);
}

// The processor time this thread has had.
std::int64_t ThreadProcessorNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

TEST_F(DialogScreen, ThePumpLooksAtTheQueueAboutOnceAMillisecondAndSeesWhatWaitsWithinOne)
{
    ASSERT_TRUE(ShowAndActivate(frame_));
    // A zero timer runs at every look at the window system's queue.
    int looks = 0;
    QTimer everyLook;
    QObject::connect(&everyLook, &QTimer::timeout, [&] { ++looks; });
    everyLook.start(0);
    // The pump runs for 50 ms of the processor's time: on a loaded machine it is taken off the
    // processor in between, for any number of milliseconds in which it cannot look.
    QElapsedTimer timer;
    timer.start();
    const std::int64_t started = ThreadProcessorNs();
    long steps = 0;
    while (ThreadProcessorNs() - started < 50'000'000 && timer.elapsed() < 5000) {
        screen_.ProcessPendingEvents();
        ++steps;
    }
    everyLook.stop();
    EXPECT_GT(steps, 500);
    EXPECT_GE(looks, 10);
    // Never more than once a millisecond of the clock.
    EXPECT_LE(looks, timer.elapsed() + 10);

    // Something that waits (a click on Cancel) is taken within about a millisecond of pumping.
    bool taken = false;
    QTimer::singleShot(0, [&] { taken = true; });
    timer.restart();
    const std::int64_t pumping = ThreadProcessorNs();
    while (!taken && timer.elapsed() < 5000)
        screen_.ProcessPendingEvents();
    EXPECT_TRUE(taken);
    EXPECT_LT(ThreadProcessorNs() - pumping, 20'000'000);
}

TEST_F(DialogScreen, AOneLineStaticShortensALongPathInTheMiddleKeepingTheFileName)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    ASSERT_TRUE(ShowAndActivate(screen_.Widget(kDialog)));
    auto* path = Control<QLabel>(kDialog, 131);
    ASSERT_NE(path, nullptr);
    EXPECT_FALSE(path->wordWrap());

    // C:\データ\<a long directory name>\2001年\BIG.BIN
    std::string whole = "C:\\\x83\x66\x81\x5b\x83\x5e\\";
    for (int i = 0; i < 12; ++i)
        whole += "LONGDIRECTORY";
    whole += "\\2001\x94\x4e\\BIG.BIN";
    const QString wholeText = ToQString(whole);
    screen_.SetDlgItemText(kDialog, 131, whole);
    const QString shown = path->text();
    EXPECT_LE(path->fontMetrics().horizontalAdvance(shown), path->contentsRect().width()) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QString::fromUtf16(u"C:\\データ\\LONG"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QString::fromUtf16(u"…\\BIG.BIN"))) << shown.toStdString();
    EXPECT_EQ(path->toolTip(), wholeText);
    EXPECT_EQ(path->accessibleName(), wholeText);

    // A path that fits shows whole, with no tooltip.
    screen_.SetDlgItemText(kDialog, 131, "A:\\BIG.BIN");
    EXPECT_EQ(path->text(), QStringLiteral("A:\\BIG.BIN"));
    EXPECT_TRUE(path->toolTip().isEmpty());
}

TEST_F(DialogScreen, ProgressChangedWhileTheScreenIsPumpedIsDrawnAtMostEveryFiftyMillisecondsAndEndsOnItsLastText)
{
    screen_.CreateDialogWindow(kDialog, ProgramDialog(102), kFrame);
    ASSERT_TRUE(ShowAndActivate(screen_.Widget(kDialog)));
    auto* progress = Control<QLabel>(kDialog, 132);
    ASSERT_NE(progress, nullptr);
    // An operation's updates, a pump step after each, as a copy makes them on a fast medium.
    QElapsedTimer clock;
    clock.start();
    int draws = 0;
    QString drawn = progress->text();
    std::string last;
    for (int percent = 0; percent < 3000; ++percent) {
        last = "disk " + std::to_string(percent % 101) + " %  all " + std::to_string(percent / 30) + " %";
        screen_.SetDlgItemText(kDialog, 132, last);
        screen_.ProcessPendingEvents();
        if (progress->text() != drawn) {
            drawn = progress->text();
            ++draws;
        }
    }
    EXPECT_GE(draws, 1);
    EXPECT_LE(draws, 2 + clock.elapsed() / 50) << "over " << clock.elapsed() << " ms";
    // The last text is drawn once its interval is up, with no update after it.
    const QString lastText = ToQString(last);
    while (progress->text() != lastText && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(progress->text(), lastText);
}

} // namespace
} // namespace qtscreen::test
