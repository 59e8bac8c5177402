#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPalette>
#include <QStyle>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos/code_page.h"
#include "platform/language/user_text.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/screen_text.h"
#include "tests/support/qt_harness.h"
#include "tests/support/temp_drives.h"

// Every window of the program drawn under a light and under a dark desktop palette, as pictures in
// the build tree (tests/platform/qt/pictures/<theme>-<window>.png) to be looked at. The screen
// chooses its own style, light palette, font and button order, so every part of every window
// (buttons, check boxes, lists, menus, message boxes, the file dialog) has them whatever the
// desktop gave; the build runs this test again under real platform themes (GTK light and dark,
// qt6ct with a dark scheme and another font), which give some kinds of widget colours and fonts
// of their own. The drive lists describe their drives.

namespace qtscreen::test {
namespace {

// This file's literals are UTF-8; the screen takes the program's code page 932.
std::string Cp932(const char* utf8)
{
    return dos::Utf8ToCp932(utf8).value();
}

// Tooltips as the drive list writes them for a virtual floppy, a USB stick and the host's root.
const std::string kDriveTips[] = {
    Cp932("A: 仮想ﾌﾛｯﾋﾟｰ\n場所: /home/user/.local/share/parvolin/floppy-a/DISK01\n空き容量: 1,456,640 ﾊﾞｲﾄ"),
    Cp932("B: ﾘﾑｰﾊﾞﾌﾞﾙ ﾒﾃﾞｨｱ「STICK」 (vfat)\n場所: /media/user/STICK\n空き容量: 7,516,192,768 ﾊﾞｲﾄ"),
    Cp932("C: 固定ﾃﾞｨｽｸ\n場所: /\n空き容量: 52,428,800,000 ﾊﾞｲﾄ"),
};

// A desktop's dark theme as it reaches the application: a dark palette in force before the
// program's screen starts.
QPalette DarkDesktop()
{
    QPalette dark;
    const QColor window(0x30, 0x30, 0x30), base(0x20, 0x20, 0x20), text(0xE0, 0xE0, 0xE0);
    for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase})
        dark.setColor(role, window);
    dark.setColor(QPalette::Base, base);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        dark.setColor(role, text);
    return dark;
}

// Whether the colour is one of the light palette's pages or a dark text on them.
bool Light(const QColor& colour)
{
    return colour.lightness() >= 200;
}
bool Dark(const QColor& colour)
{
    return colour.lightness() <= 60;
}

// The window and every widget in it: light fields and buttons with dark texts, in the dialog
// font's families.
void ExpectProgramLook(QWidget* window, const QString& name)
{
    const QStringList families = DialogFont(10).families();
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
        const QPalette& palette = widget->palette();
        const std::string what =
            name.toStdString() + " " + widget->metaObject()->className() + " " + widget->objectName().toStdString();
        EXPECT_TRUE(Light(palette.color(QPalette::Active, QPalette::Base))) << what;
        EXPECT_TRUE(Light(palette.color(QPalette::Active, QPalette::Button))) << what;
        EXPECT_TRUE(Dark(palette.color(QPalette::Active, QPalette::Text))) << what;
        EXPECT_TRUE(Dark(palette.color(QPalette::Active, QPalette::ButtonText))) << what;
        EXPECT_EQ(widget->font().families().join(u','), families.join(u',')) << what;
    }
}

// The pictures of one language: the Japanese ones are named <theme>-<window>, the English ones
// en-<theme>-<window>.
QString picturePrefix;

void Picture(const QString& theme, QWidget* window, const QString& name)
{
    EXPECT_FALSE(SavePicture(window, picturePrefix + theme + u'-' + name).isEmpty()) << name.toStdString();
    ExpectProgramLook(window, theme + u'-' + name);
}

// The command ids of a message box's buttons from left to right.
std::vector<int> ButtonOrder(QMessageBox* box)
{
    QList<QAbstractButton*> buttons = box->buttons();
    std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) { return a->x() < b->x(); });
    std::vector<int> ids;
    for (QAbstractButton* button : buttons)
        ids.push_back(button->property("commandId").toInt());
    return ids;
}

// The program's text as the window system hands it to the screen, in the language in use.
std::string Shown(const std::string& cp932)
{
    return language::UserText(cp932);
}

void EveryWindowUnderALightAndADarkDesktopTheme()
{
    ::test::TempDrives drives({{'A', "removable", 1457664}, {'B', "removable"}, {'C', "fixed"}});
    // A run under a dark platform theme proves that the theme was loaded.
    if (qEnvironmentVariable("PARVOLIN_TEST_LOOK").endsWith(QStringLiteral("dark"))) {
        EXPECT_FALSE(Light(DesktopPalette().color(QPalette::Window)));
    }
    for (const int dark : {0, 1}) {
        const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        SCOPED_TRACE(theme.toStdString());
        QApplication::setPalette(dark ? DarkDesktop() : DesktopPalette());
        QtScreen screen(noArguments, nullptr);
        RecordingSink sink;
        screen.Connect(sink);
        // The program's colours: white dialogs with black text.
        screen.SetDialogColours(0xFFFFFF, 0x000000);
        screen.CreateFrameWindow(kFrame, ProgramFrame());
        screen.CreateDialogWindow(kForm, ProgramDialog(101), kFrame);
        QWidget* frame = screen.Widget(kFrame);
        ASSERT_TRUE(ShowAndActivate(frame));
        Picture(theme, frame, QStringLiteral("main-window"));
        auto* menu = static_cast<QMainWindow*>(frame)->menuBar()->actions().front()->menu();
        menu->popup(frame->mapToGlobal(QPoint(0, 0)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        Picture(theme, menu, QStringLiteral("menu"));
        menu->hide();

        for (const int id : {100, 102, 103, 104, 105, 1536, 1537, 1538}) {
            screen.CreateDialogWindow(kDialog, ProgramDialog(id), kFrame);
            for (const int combo : {107, 109, 112, 117, 1137}) {
                int index = 0;
                for (const char* entry : {"[-a-]", "[-b-]", "[-c-]"}) {
                    screen.InsertString(kDialog, combo, index, entry);
                    // As the drive list describes its drives: C: is the fixed one.
                    screen.SetItemTip(kDialog, combo, index, Shown(kDriveTips[index]), index == 2);
                    ++index;
                }
                screen.SetCurSel(kDialog, combo, 0);
            }
            // A path too long for its line: it shows shortened, keeping the file name.
            screen.SetDlgItemText(kDialog, 131, "C:\\DATA\\ARCHIVE\\2001\\PROJECTS\\PARVOLIN\\\x95\x9c\x8c\xb3.DAT");
            screen.SetDlgItemText(kDialog, 132,
                                  Shown("\x82\xb1\x82\xcc\xc3\xde\xa8\xbd\xb8: 42 %  \x91\x53\x91\xcc: 21 %"));
            QWidget* widget = screen.Widget(kDialog);
            ASSERT_TRUE(ShowAndActivate(widget));
            Picture(theme, widget, QStringLiteral("dialog-%1").arg(id));
            if (auto* drives = widget->findChild<QComboBox*>(QStringLiteral("107"))) {
                // The fixed drive carries the mark; every entry says what its drive is.
                EXPECT_FALSE(drives->itemIcon(2).isNull());
                EXPECT_TRUE(drives->itemIcon(0).isNull());
                EXPECT_EQ(drives->itemData(0, Qt::ToolTipRole).toString(), ToQString(Shown(kDriveTips[0])));
                EXPECT_EQ(drives->toolTip(), drives->itemData(0, Qt::ToolTipRole).toString());
                drives->showPopup();
                Picture(theme, drives->view()->window(), QStringLiteral("drive-list"));
                drives->hidePopup();
            }
            screen.DestroyWindow(kDialog);
        }

        // The buttons stand in the platform's order, whatever order the desktop's theme prefers.
        const std::pair<ui::UINT, std::vector<int>> boxes[] = {
            {ui::MB_YESNO | ui::MB_ICONQUESTION, {ui::IDYES, ui::IDNO}},
            {ui::MB_OKCANCEL | ui::MB_ICONEXCLAMATION, {ui::IDOK, ui::IDCANCEL}},
        };
        for (const auto& [type, order] : boxes) {
            WhenVisible([] { return VisibleTopLevel<QMessageBox>(); },
                        [&theme, &order](QWidget* box) {
                            Picture(theme, box, QStringLiteral("message-box-%1").arg(order.front()));
                            EXPECT_EQ(ButtonOrder(static_cast<QMessageBox*>(box)), order);
                            static_cast<QMessageBox*>(box)->buttons().front()->click();
                        });
            // ｺﾋﾟｰ先ﾄﾞﾗｲﾌﾞのﾌｧｲﾙをすべて消去します。よろしいですか？
            screen.MessageBox(kFrame,
                              Shown("\xba\xcb\xdf\xb0\x90\xe6\xc4\xde\xd7\xb2\xcc\xde\x82\xcc\xcc\xa7\xb2\xd9\x82"
                                    "\xf0\x82\xb7\x82\xd7\x82\xc4\x8f\xc1\x8b\x8e\x82\xb5\x82\xdc\x82\xb7\x81\x42"
                                    "\x82\xe6\x82\xeb\x82\xb5\x82\xa2\x82\xc5\x82\xb7\x82\xa9\x81\x48"),
                              "Parvolin", type);
        }
        WhenVisible([] { return VisibleTopLevel<QFileDialog>(); },
                    [&theme](QWidget* dialog) {
                        Picture(theme, dialog, QStringLiteral("file-dialog"));
                        static_cast<QFileDialog*>(dialog)->reject();
                    });
        ui::FileDialogRequest request;
        request.owner = kFrame;
        request.initialDirectory = "C:\\";
        screen.GetFileName(request);
        // Parvolin ヘルプ, with a heading and a paragraph broken over two lines in the file.
        screen.ShowHelp(kFrame, Shown("Parvolin \x83\x77\x83\x8b\x83\x76"),
                        "\x81\xa1 \x83\x52\x83\x73\x81\x5b\r\n1. \x81\x75\x83\x52\x83\x73\x81\x5b\x81\x76"
                        "\x83\x7b\x83\x5e\x83\x93\x82\xf0\x89\x9f\x82\xb5\x81\x41\r\n   \x83\x52\x83\x73"
                        "\x81\x5b\x82\xb7\x82\xe9\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x91\x49\x82\xd1"
                        "\x82\xdc\x82\xb7\x81\x42\r\n");
        auto* help = const_cast<HelpWindow*>(screen.Help());
        ASSERT_TRUE(ShowAndActivate(help));
        Picture(theme, help, QStringLiteral("help-window"));
    }
    QApplication::setPalette(DesktopPalette());
}

TEST(Pictures, EveryWindowUnderALightAndADarkDesktopTheme)
{
    EveryWindowUnderALightAndADarkDesktopTheme();
}

// The same windows in English: the English templates and menu, and the texts through the catalogue.
TEST(Pictures, EveryWindowInEnglish)
{
    const std::optional<language::Catalogue> catalogue = language::Catalogue::Load(PARVOLIN_CATALOGUE);
    ASSERT_TRUE(catalogue.has_value());
    language::UseLanguage(language::Language::English, &*catalogue);
    picturePrefix = QStringLiteral("en-");
    EveryWindowUnderALightAndADarkDesktopTheme();
    picturePrefix.clear();
    language::UseLanguage(language::Language::Japanese, nullptr);
}

} // namespace
} // namespace qtscreen::test
