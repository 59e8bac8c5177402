#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "app/main_frame.h"
#include "app/pvl_app.h"
#include "app/pvl_view.h"
#include "dialogs/pump.h"
#include "platform/ui/win_app.h"
#include "res/program_resources.h"
#include "tests/support/qt_harness.h"
#include "tests/support/temp_drives.h"

// The whole program on the Qt screen, driven like a user from timers: the Exit button and the
// menu's exit end it, Ctrl+S writes an empty file under the caption "Parvolin", the About box,
// modal from its first showing, and the processing dialog's Cancel and its window menu's Close
// reaching the view as the cancel while the main window is disabled, as it is during an operation.

namespace qtscreen::test {
namespace {

class ProgramOnQt : public testing::Test {
protected:
    ProgramOnQt() : drives_({{'A'}}), screen_(noArguments, nullptr) {}

    // Runs the program until it ends; the user's first step runs once the main window is up.
    int Run(const std::function<void(QMainWindow*)>& user)
    {
        WhenVisible([] { return VisibleTopLevel<QMainWindow>(); },
                    [user](QWidget* frame) {
                        EXPECT_TRUE(ShowAndActivate(frame));
                        user(static_cast<QMainWindow*>(frame));
                    });
        CPvlApp app;
        return ui::AfxWinMain(app, screen_, res::ProgramResources(), "A:\\PARVOLIN.EXE", "");
    }

    static QPushButton* FormButton(QMainWindow* frame, int id)
    {
        return frame->centralWidget()->findChild<QPushButton*>(QString::number(id));
    }

    static QAction* MenuItem(QMainWindow* frame, const char16_t* text)
    {
        for (QAction* popup : frame->menuBar()->actions())
            for (QAction* item : popup->menu()->actions())
                if (item->text() == QString::fromUtf16(text))
                    return item;
        ADD_FAILURE() << "no menu item";
        return nullptr;
    }

    static CPvlView* View()
    {
        auto* frame = static_cast<CMainFrame*>(ui::AfxGetApp()->m_pMainWnd);
        return static_cast<CPvlView*>(frame->GetActiveView());
    }

    ::test::TempDrives drives_;
    QtScreen screen_;
};

TEST_F(ProgramOnQt, TheExitButtonAndTheMenusExitEndTheProgram)
{
    bool clicked = false;
    Run([&](QMainWindow* frame) {
        EXPECT_EQ(frame->windowTitle(), QStringLiteral("Parvolin"));
        EXPECT_FALSE(frame->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(frame->frameGeometry().size(), QSize(230, 270));
        // A fixed size: the window manager offers no resizing.
        EXPECT_EQ(frame->minimumSize(), frame->maximumSize());
        // The form's first button has the focus, drawn from the start.
        EXPECT_EQ(frame->focusWidget(), FormButton(frame, 101));
        EXPECT_TRUE(frame->testAttribute(Qt::WA_KeyboardFocusChange));
        EXPECT_FALSE(SavePicture(frame, QStringLiteral("program-main-window")).isEmpty());
        Click(FormButton(frame, 120));
        clicked = true;
    });
    EXPECT_TRUE(clicked);

    bool chosen = false;
    Run([&](QMainWindow* frame) {
        MenuItem(frame, u"終了(&X)")->trigger();
        chosen = true;
    });
    EXPECT_TRUE(chosen);
}

TEST_F(ProgramOnQt, CtrlSWritesAnEmptyFileAndTheCaptionStaysParvolin)
{
    const std::filesystem::path saved = drives_.Root('A') / "EMPTY.VRN";
    QString captionAfter;
    Run([&](QMainWindow* frame) {
        WhenVisible([] { return VisibleTopLevel<QFileDialog>(); },
                    [&, frame](QWidget* widget) {
                        auto* dialog = static_cast<QFileDialog*>(widget);
                        dialog->setDirectory(QString::fromStdString(saved.parent_path().string()));
                        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
                            ->setText(QString::fromStdString(saved.filename().string()));
                        static_cast<QDialog*>(dialog)->accept();
                        // After the save, once the program is idle again, look at the caption and leave.
                        WhenVisible(
                            [] { return VisibleTopLevel<QFileDialog>() ? nullptr : VisibleTopLevel<QMainWindow>(); },
                            [&, frame](QWidget*) {
                                captionAfter = frame->windowTitle();
                                MenuItem(frame, u"終了(&X)")->trigger();
                            });
                    });
        PressKey(frame, Qt::Key_S, Qt::ControlModifier);
    });
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(std::filesystem::file_size(saved), 0u);
    EXPECT_EQ(captionAfter, QStringLiteral("Parvolin"));
}

// Counts the showings of dialog windows and those of them that came before the window was modal:
// a window made modal after it shows is hidden and shown again, which a window manager can leave
// unmapped.
class DialogShowings : public QObject {
public:
    DialogShowings() { qApp->installEventFilter(this); }
    ~DialogShowings() override { qApp->removeEventFilter(this); }

    int shown = 0;
    int shownBeforeModal = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(object);
        if (event->type() == QEvent::Show && dialog != nullptr && dialog->isWindow()) {
            ++shown;
            if (dialog->windowModality() == Qt::NonModal)
                ++shownBeforeModal;
        }
        return false;
    }
};

TEST_F(ProgramOnQt, TheAboutBoxShowsTheProgramAndClosesWithOk)
{
    DialogShowings showings;
    QString caption;
    QStringList texts;
    bool hasIcon = false;
    Run([&](QMainWindow* frame) {
        WhenVisible([] { return QApplication::activeModalWidget(); },
                    [&, frame](QWidget* about) {
                        caption = about->windowTitle();
                        for (QLabel* label : about->findChildren<QLabel*>()) {
                            if (!label->pixmap().isNull())
                                hasIcon = true;
                            else
                                texts << label->text();
                        }
                        EXPECT_FALSE(SavePicture(about, QStringLiteral("program-about-box")).isEmpty());
                        Click(about->findChild<QPushButton*>(QStringLiteral("1")));
                        WhenVisible(
                            [] { return QApplication::activeModalWidget() ? nullptr : VisibleTopLevel<QMainWindow>(); },
                            [frame](QWidget*) { MenuItem(frame, u"終了(&X)")->trigger(); });
                    });
        MenuItem(frame, u"バージョン情報(&A)...")->trigger();
    });
    EXPECT_EQ(caption, QString::fromUtf16(u"Parvolin のバージョン情報"));
    EXPECT_EQ(showings.shown, 1) << "the box showed more than once";
    EXPECT_EQ(showings.shownBeforeModal, 0);
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(texts,
              (QStringList{QString::fromUtf16(u"分割コピープログラム Parvolin"), QStringLiteral("Version 1.0")}));
}

// Stands in for an operation's loop: pumps one message at a time until the processing dialog has
// no window, with a bound so that a lost cancel fails instead of hanging.
bool PumpUntilCancelled(CProcessingDlg& dialog)
{
    for (int step = 0; step < 200000 && dialog.GetSafeHwnd() != ui::kNoWindow; ++step) {
        PumpOneMessage();
        if (step % 64 == 0)
            QTest::qSleep(1);
    }
    return dialog.GetSafeHwnd() == ui::kNoWindow;
}

TEST_F(ProgramOnQt, TheProcessingDialogsCancelAndCloseReachTheViewWhileTheMainWindowIsDisabled)
{
    // How the user ends the dialog: its Cancel button, or Close in its window menu.
    const std::function<void(QWidget*)> cancels[] = {
        [](QWidget* dialog) { Click(dialog->findChild<QPushButton*>(QStringLiteral("2"))); },
        [](QWidget* dialog) { dialog->close(); },
    };
    int cancelled = 0;
    Run([&](QMainWindow* frame) {
        CPvlView* view = View();
        ui::CWnd* mainWindow = ui::AfxGetApp()->m_pMainWnd;
        mainWindow->EnableWindow(false);
        for (const auto& cancel : cancels) {
            ASSERT_TRUE(view->m_pProcessingDlg->Create());
            QWidget* dialog = screen_.Widget(view->m_pProcessingDlg->GetSafeHwnd());
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(dialog->isEnabled());
            ASSERT_TRUE(ShowAndActivate(dialog));
            cancel(dialog);
            if (PumpUntilCancelled(*view->m_pProcessingDlg))
                ++cancelled;
            EXPECT_FALSE(dialog->isVisible());
        }
        mainWindow->EnableWindow(true);
        MenuItem(frame, u"終了(&X)")->trigger();
    });
    EXPECT_EQ(cancelled, 2);
}

} // namespace
} // namespace qtscreen::test
