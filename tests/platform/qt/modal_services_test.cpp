#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/qt/line_breaks.h"
#include "tests/support/qt_harness.h"
#include "tests/support/temp_drives.h"

// The Qt screen's modal answers: message boxes with the program's caption and the Japanese button
// labels, the file dialogs and the directory chooser returning DOS paths, and the help window.
// Each modal window is driven from a timer, with a safety timeout.

namespace qtscreen::test {
namespace {

class ModalServices : public testing::Test {
protected:
    ModalServices() : screen_(noArguments, nullptr)
    {
        screen_.Connect(sink_);
        screen_.CreateFrameWindow(kFrame, ProgramFrame());
    }

    QtScreen screen_;
    RecordingSink sink_;
};

// The file dialog's own OK, as its button runs it (QFileDialog hides it behind QDialog's).
void Accept(QFileDialog* dialog)
{
    static_cast<QDialog*>(dialog)->accept();
}

// Types a file's name into the dialog, in the file's directory, and presses OK. Whatever the views
// still have selected from an earlier choice is cleared first: the dialog lists directories in a
// thread of its own, and an entry it selected for the earlier name would otherwise be handed over
// beside the typed one.
void Choose(QFileDialog* dialog, const std::filesystem::path& file)
{
    dialog->setDirectory(QString::fromStdString(file.parent_path().string()));
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>()) {
        if (view->selectionModel() != nullptr)
            view->selectionModel()->clear();
    }
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
        ->setText(QString::fromStdString(file.filename().string()));
    Accept(dialog);
}

// A dialog of the kind that waits for the user: on screen and the innermost modal window. A file
// dialog that a refusal has just closed can still look visible before it runs again; acting on it
// then would be lost, and the test would wait forever.
template <class Dialog> QWidget* WaitingModal()
{
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

QWidget* FindMessageBox()
{
    return WaitingModal<QMessageBox>();
}
QWidget* FindFileDialog()
{
    return WaitingModal<QFileDialog>();
}

TEST_F(ModalServices, MessageBoxesCarryTheCaptionJapaneseLabelsAndAnswerWithTheButtonsId)
{
    struct Case {
        ui::UINT type;
        std::vector<std::u16string> labels;
        int pressed; // index of the button to press, -1 for Escape, -2 for the key below
        int answer;
        Qt::Key key = Qt::Key_unknown;
        // Escape and a close request come first; a question that must be answered stays up.
        bool escapeAndCloseFirst = false;
    };
    const Case cases[] = {
        {ui::MB_OK, {u"OK"}, 0, ui::IDOK},
        {ui::MB_OK | ui::MB_ICONEXCLAMATION, {u"OK"}, -1, ui::IDOK},
        {ui::MB_OKCANCEL, {u"OK", u"ｷｬﾝｾﾙ"}, 1, ui::IDCANCEL},
        {ui::MB_OKCANCEL | ui::MB_ICONQUESTION, {u"OK", u"ｷｬﾝｾﾙ"}, -1, ui::IDCANCEL},
        {ui::MB_YESNO, {u"はい(&Y)", u"いいえ(&N)"}, 0, ui::IDYES},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, {u"はい(&Y)", u"いいえ(&N)"}, 1, ui::IDNO},
        {ui::MB_YESNO, {u"はい(&Y)", u"いいえ(&N)"}, -2, ui::IDNO, Qt::Key_N},
        {ui::MB_YESNO, {u"はい(&Y)", u"いいえ(&N)"}, -2, ui::IDYES, Qt::Key_Y},
        {ui::MB_YESNO, {u"はい(&Y)", u"いいえ(&N)"}, 0, ui::IDYES, Qt::Key_unknown, true},
        {ui::MB_YESNO | ui::MB_ICONQUESTION, {u"はい(&Y)", u"いいえ(&N)"}, 1, ui::IDNO, Qt::Key_unknown, true},
        {ui::MB_RETRYCANCEL, {u"再試行(&R)", u"ｷｬﾝｾﾙ"}, 0, ui::IDRETRY},
        {ui::MB_RETRYCANCEL, {u"再試行(&R)", u"ｷｬﾝｾﾙ"}, 1, ui::IDCANCEL},
        {ui::MB_RETRYCANCEL, {u"再試行(&R)", u"ｷｬﾝｾﾙ"}, -2, ui::IDRETRY, Qt::Key_R},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " pressing " << c.pressed);
        QStringList labels;
        QString caption;
        QString text;
        bool firstFocusedAndDrawn = false;
        bool stayedUp = true;
        WhenVisible(FindMessageBox, [&](QWidget* widget) {
            auto* box = static_cast<QMessageBox*>(widget);
            if (c.escapeAndCloseFirst) {
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
                box->close();
                QCoreApplication::processEvents();
                stayedUp = box->isVisible() && box->clickedButton() == nullptr;
            }
            caption = box->windowTitle();
            text = WithoutLineBreakMarks(box->text());
            const QList<QAbstractButton*> buttons = box->findChild<QDialogButtonBox*>()->buttons();
            for (QAbstractButton* button : buttons)
                labels << button->text();
            // The first button of the type has the focus, and the style is told to draw it.
            const QWidget* focused = box->focusWidget();
            firstFocusedAndDrawn =
                focused != nullptr && focused == box->defaultButton() && box->testAttribute(Qt::WA_KeyboardFocusChange);
            if (c.pressed == -1) {
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            } else if (c.pressed == -2) {
                QTest::keyClick(box->windowHandle(), c.key, Qt::AltModifier);
            } else {
                // The buttons in the order of the type, whatever order the style lays them out.
                for (QAbstractButton* button : buttons)
                    if (button->text() == QString::fromStdU16String(c.labels[static_cast<std::size_t>(c.pressed)]))
                        button->click();
            }
        });
        const int answer = screen_.MessageBox(
            kFrame, "\x83\x52\x83\x73\x81\x5b\x82\xb5\x82\xdc\x82\xb7\x82\xa9\x81\x48", "Parvolin", c.type);
        EXPECT_EQ(answer, c.answer);
        EXPECT_TRUE(stayedUp);
        EXPECT_EQ(caption, QStringLiteral("Parvolin"));
        EXPECT_EQ(text, QString::fromUtf16(u"コピーしますか？"));
        EXPECT_TRUE(firstFocusedAndDrawn);
        QStringList expected;
        for (const std::u16string& label : c.labels)
            expected << QString::fromStdU16String(label);
        labels.sort();
        expected.sort();
        EXPECT_EQ(labels, expected);
    }
}

TEST_F(ModalServices, FileDialogsGiveTheDosPathOfTheChoice)
{
    ::test::TempDrives drives({{'A'}, {'C', "fixed"}});
    drives.Write('A', "DATA/BIG.DAT", "x");
    ui::FileDialogRequest request;
    request.owner = kFrame;
    request.initialDirectory = "A:\\DATA";
    request.filters = {{"PVL file", "*.vrn"}, {"All", "*.*"}};
    QString startedIn;
    WhenVisible(FindFileDialog, [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        startedIn = dialog->directory().absolutePath();
        Choose(dialog, drives.Root('A') / "DATA" / "BIG.DAT");
    });
    const auto chosen = screen_.GetFileName(request);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, "A:\\DATA\\BIG.DAT");
    EXPECT_EQ(startedIn, QString::fromStdString(std::filesystem::canonical(drives.Root('A') / "DATA").string()));

    WhenVisible(FindFileDialog, [](QWidget* widget) { static_cast<QFileDialog*>(widget)->reject(); });
    EXPECT_FALSE(screen_.GetFileName(request).has_value());

    // Saving over a file that exists: the framework asks its own question afterwards, so the
    // dialog hands the name over without one of Qt's.
    request.save = true;
    bool asksNothing = false;
    WhenVisible(FindFileDialog, [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        asksNothing = dialog->testOption(QFileDialog::DontConfirmOverwrite);
        // Qt's question would wait for an answer that no timer gives.
        if (!asksNothing)
            return dialog->reject();
        Choose(dialog, drives.Root('A') / "DATA" / "BIG.DAT");
    });
    EXPECT_EQ(screen_.GetFileName(request), std::optional<std::string>("A:\\DATA\\BIG.DAT"));
    EXPECT_TRUE(asksNothing);
}

TEST_F(ModalServices, TheFileDialogShowsWholeValuesInEveryColumnAndItsSideBar)
{
    ::test::TempDrives drives({{'A'}, {'C', "fixed"}});
    drives.Write('A', "ANNUAL-REPORT-OF-THE-YEAR-2001-FINAL.DAT", "x");
    std::filesystem::resize_file(drives.Root('A') / "ANNUAL-REPORT-OF-THE-YEAR-2001-FINAL.DAT", 123'456'789);
    // A layout of the detail columns and the side bar that Qt kept from an earlier dialog, narrower
    // than the values.
    QStandardItemModel columns(0, 4);
    QHeaderView saved(Qt::Horizontal);
    saved.setModel(&columns);
    for (int column = 0; column < columns.columnCount(); ++column)
        saved.resizeSection(column, 20);
    QSettings kept(QSettings::UserScope, QStringLiteral("QtProject"));
    kept.setValue(QStringLiteral("FileDialog/treeViewHeader"), saved.saveState());
    kept.setValue(QStringLiteral("FileDialog/sidebarWidth"), 30);
    kept.sync();
    ui::FileDialogRequest request;
    request.owner = kFrame;
    request.initialDirectory = "A:\\";
    WhenVisible(FindFileDialog, [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        auto* sidebar = dialog->findChild<QListView*>(QStringLiteral("sidebar"));
        ASSERT_NE(details, nullptr);
        ASSERT_NE(sidebar, nullptr);
        // The dialog lists the directory in a thread of its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return details->model()->rowCount(details->rootIndex()) == 1; }));
        QTest::qWait(50);
        QHeaderView* header = details->header();
        for (int column = 0; column < header->count(); ++column) {
            SCOPED_TRACE(column);
            // What the rows' values and the column's title need, as the view measures them.
            EXPECT_GE(header->sectionSize(column), static_cast<QAbstractItemView*>(details)->sizeHintForColumn(column));
            EXPECT_GE(header->sectionSize(column), header->sectionSizeHint(column));
        }
        EXPECT_GE(sidebar->viewport()->width(), sidebar->sizeHintForColumn(0));
        dialog->reject();
    });
    EXPECT_FALSE(screen_.GetFileName(request).has_value());
}

TEST_F(ModalServices, AHostNameWithNoCodePage932FormIsRefusedWithAMessage)
{
    ::test::TempDrives drives({{'A'}});
    const std::filesystem::path emoji = drives.Root('A') / "\xF0\x9F\x98\x80.txt";
    std::ofstream(emoji) << "x";
    drives.Write('A', "PLAIN.TXT", "x");
    ui::FileDialogRequest request;
    request.owner = kFrame;
    request.initialDirectory = "A:\\";
    QString refusal;
    WhenVisible(FindFileDialog, [&](QWidget* widget) {
        auto* dialog = static_cast<QFileDialog*>(widget);
        // The refusal comes up over the dialog; then the user picks a name that works.
        WhenVisible(FindMessageBox, [&](QWidget* box) {
            refusal = WithoutLineBreakMarks(static_cast<QMessageBox*>(box)->text());
            static_cast<QMessageBox*>(box)->buttons().front()->click();
            WhenVisible(FindFileDialog, [&](QWidget* again) {
                auto* reopened = static_cast<QFileDialog*>(again);
                Choose(reopened, drives.Root('A') / "PLAIN.TXT");
            });
        });
        Choose(dialog, emoji);
    });
    const auto chosen = screen_.GetFileName(request);
    EXPECT_TRUE(refusal.contains(QString::fromUtf8("\xF0\x9F\x98\x80")));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, "A:\\PLAIN.TXT");
}

TEST_F(ModalServices, TheDirectoryChooserGivesTheDosDirectoryChosen)
{
    ::test::TempDrives drives({{'D', "fixed"}});
    std::filesystem::create_directories(drives.Root('D') / "DATA" / "OLD");
    ui::DirectoryRequest request;
    request.owner = kFrame;
    request.title = "\x95\x9c\x8c\xb3\x90\xe6\x83\x66\x83\x42\x83\x8c\x83\x4e\x83\x67\x83\x8a"; // 復元先ディレクトリ
    request.fileName = "zelq.dmy";
    struct Case {
        std::filesystem::path host;
        std::string directory;
    };
    const Case cases[] = {
        {drives.Root('D'), "D:\\"},
        {drives.Root('D') / "DATA" / "OLD", "D:\\DATA\\OLD"},
    };
    for (const Case& c : cases) {
        QString title;
        WhenVisible(FindFileDialog, [&](QWidget* widget) {
            auto* dialog = static_cast<QFileDialog*>(widget);
            title = dialog->windowTitle();
            EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
            // The user goes into the directory and presses OK with no name typed.
            dialog->setDirectory(QString::fromStdString(c.host.string()));
            dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->clear();
            Accept(dialog);
        });
        const auto chosen = screen_.ChooseDirectory(request);
        ASSERT_TRUE(chosen.has_value());
        EXPECT_EQ(*chosen, c.directory);
        EXPECT_EQ(title, QString::fromUtf16(u"復元先ディレクトリ"));
    }
}

TEST_F(ModalServices, HelpShowsTheHelpTextInAWindowOfItsOwnThatEscapeCloses)
{
    // 見出し\r\n\r\n1. コピー\nする\n
    screen_.ShowHelp(kFrame, "Parvolin \x83\x77\x83\x8b\x83\x76",
                     "\x8c\xa9\x8f\x6f\x82\xb5\r\n\r\n1. \x83\x52\x83\x73\x81\x5b\n\x82\xb7\x82\xe9\n");
    HelpWindow* help = const_cast<HelpWindow*>(screen_.Help());
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(ShowAndActivate(help));
    EXPECT_EQ(help->parentWidget(), nullptr);
    EXPECT_EQ(help->windowTitle(), QString::fromUtf16(u"Parvolin ヘルプ"));
    EXPECT_FALSE(help->windowIcon().isNull());
    EXPECT_EQ(help->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
    EXPECT_EQ(help->TextView()->toPlainText(), QString::fromUtf16(u"見出し\n\n1. コピーする"));
    EXPECT_EQ(help->TextView()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    PressKey(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

TEST(HelpParagraphs, JoinTheFilesLinesIntoParagraphsThatTheWindowWraps)
{
    struct Case {
        const char16_t* file;
        const char16_t* shown;
    };
    const Case cases[] = {
        // Japanese lines join without a blank; Latin ones with one.
        {u"大きなファイルを\n分けてコピーします。", u"大きなファイルを分けてコピーします。"},
        {u"KVT /? shows\nthe usage.", u"KVT /? shows the usage."},
        {u"Linux では\nkvt --help", u"Linux ではkvt --help"},
        // An empty line ends a paragraph; several are one; none are left at either end.
        {u"\n\n一つ目\n\n\n二つ目\n\n", u"一つ目\n\n二つ目"},
        // Headings, steps and bullets start paragraphs and keep their indentation; an indented
        // continuation joins the step before it.
        {u"■ コピー\n1. 押します。\n   次を求められます。\n2. 指定します。\n   ・消去する\n   ・確認する",
         u"■ コピー\n1. 押します。次を求められます。\n2. 指定します。\n   ・消去する\n   ・確認する"},
        {u"一行目\r\n二行目\r\n", u"一行目二行目"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HelpParagraphs(QString::fromUtf16(c.file)), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.file).toStdString();
    }
}

} // namespace
} // namespace qtscreen::test
