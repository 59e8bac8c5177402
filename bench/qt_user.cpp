/*
 * Drives one copy or restore from start to exit by reacting to the program's own windows. An
 * application-wide event filter notices a top-level window showing, hiding or changing its enabled
 * state and queues a look at the screen. That look answers the active modal window or, when none
 * is up, presses a button of the main window. Windows are told apart by type and title, and
 * controls are found by object names that are decimal control ids. A surprise sets a failure flag,
 * which turns the exit status into 1.
 */
#include "bench/qt_user.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include "app/pvl_app.h"
#include "platform/qt/qt_screen_factory.h"
#include "platform/ui/win_app.h"
#include "res/program_resources.h"
#include "tests/support/qt_user.h"

namespace {

// The titles are compared whole; kConfirmation is instead searched for within a message box's
// text.
const QString kCopyPrompt = QString::fromUtf16(u"コピーするディスクのセット");
const QString kRestorePrompt = QString::fromUtf16(u"復元メディアのセット");
const QString kDestination = QString::fromUtf16(u"ｺﾋﾟｰ先の指定");
const QString kRestoreSource = QString::fromUtf16(u"復元もとの指定");
const QString kProcessing = QString::fromUtf16(u"処理中...");
const QString kConfirmation = QString::fromUtf16(u"実行していいですか？");

using qtscreen::test::Click;

QMainWindow* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<QMainWindow*>(widget); frame != nullptr && frame->isVisible())
            return frame;
    return nullptr;
}

// Holds the operation by reference, so the operation must outlive this object.
class QtUser final : public QObject {
public:
    explicit QtUser(const Operation& operation, QString path) : operation_(operation), path_(std::move(path)) {}

    bool failed = false;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // EnabledChange counts too, since the main window can become usable again without being
        // shown or hidden.
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::EnabledChange) &&
            watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow() && !looking_) {
            looking_ = true;
            // The zero timer runs Look from the event loop, after the current event has been
            // delivered; looking_ folds a burst of changes into one call.
            QTimer::singleShot(0, this, [this] { Look(); });
        }
        return false;
    }

private:
    enum class Phase { Start, Running, Done };

    // Acts on whatever waits for the user now; called after every top-level window's change.
    void Look()
    {
        // Cleared before acting, so that changes caused by the clicks below can queue another
        // look, even while a click is still running a nested event loop.
        looking_ = false;
        QWidget* modal = QApplication::activeModalWidget();
        if (modal != nullptr && modal->isVisible()) {
            // A modal window gets one answer, though several events may arrive while it is
            // closing.
            if (modal != answered_) {
                Answer(modal);
            }
            return;
        }
        QMainWindow* frame = MainWindow();
        if (frame == nullptr || !frame->isEnabled() || ProcessingShows()) {
            return;
        }
        if (phase_ == Phase::Start) {
            // The phase moves on before the click: ClickMain handles events while it waits, and a
            // look made then must not press the button again.
            phase_ = Phase::Running;
            // Button 101 starts the copy, 102 the restore.
            ClickMain(frame, operation_.copy ? 101 : 102);
        } else if (phase_ == Phase::Running && prompts_ > 0) {
            // An idle main window means the end only after a medium prompt has been counted;
            // before that it may just be between two dialogs.
            phase_ = Phase::Done;
            ClickMain(frame, 120);
        }
    }

    static bool ProcessingShows()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == kProcessing)
                return true;
        return false;
    }

    // The Exit button closes the active window, and the offscreen platform leaves none active once
    // an operation's dialogs are gone, so the main window is activated first.
    static void ClickMain(QMainWindow* frame, int id)
    {
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame))
            std::fprintf(stderr, "operation-driver: the main window does not become active\n");
        if (auto* button = frame->centralWidget()->findChild<QPushButton*>(QString::number(id)))
            Click(button);
    }

    void Answer(QWidget* modal)
    {
        answered_ = modal;
        const QString title = modal->windowTitle();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            const QFileInfo path(path_);
            // For a copy, /a/b/F.DAT is given as directory /a/b and name F.DAT; for a restore,
            // /a/out is given whole, with an empty name.
            qtscreen::test::AnswerFileDialog(dialog, operation_.copy ? path.absolutePath() : path.absoluteFilePath(),
                                             operation_.copy ? path.fileName() : QString());
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // A restore expects no message box at all. An unexpected one is still closed below, so
            // that the program can go on.
            const bool expected = operation_.copy && box->text().contains(kConfirmation);
            if (!expected) {
                failed = true;
                std::fprintf(stderr, "operation-driver: the program says: %s\n", box->text().toLocal8Bit().constData());
            }
            // Falls back to the first button when none is labelled exactly OK.
            QAbstractButton* ok = box->buttons().isEmpty() ? nullptr : box->buttons().constFirst();
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("OK"))
                    ok = button;
            if (ok != nullptr)
                Click(ok);
        } else if (title == kDestination) {
            ChooseAndConfirm(modal, 107, 1);
        } else if (title == kRestoreSource) {
            // Both opening dialogs take the drive of medium 1; later media are chosen at the
            // prompts.
            ChooseAndConfirm(modal, 109, 1);
        } else if (title == (operation_.copy ? kCopyPrompt : kRestorePrompt)) {
            const int medium = PromptedMedium(modal);
            if (medium == 0) {
                failed = true;
                std::fprintf(stderr, "operation-driver: a prompt without a medium number\n");
                Click(modal->findChild<QPushButton*>(QStringLiteral("2")));
                return;
            }
            ++prompts_;
            ChooseAndConfirm(modal, operation_.copy ? 112 : 109, medium);
        } else {
            failed = true;
            std::fprintf(stderr, "operation-driver: an unexpected window \"%s\"\n", title.toLocal8Bit().constData());
            static_cast<QDialog*>(modal)->reject();
        }
    }

    static int PromptedMedium(QWidget* prompt)
    {
        // The first label that yields a positive number decides; 0 tells the caller that none did.
        for (const QLabel* label : prompt->findChildren<QLabel*>())
            if (const int medium = LeadingNumber(label->text().toStdString()); medium > 0)
                return medium;
        return 0;
    }

    // Picks medium's drive in the list as a pick from the list does, then presses OK.
    void ChooseAndConfirm(QWidget* dialog, int list, int medium)
    {
        auto* drives = dialog->findChild<QComboBox*>(QString::number(list));
        if (drives == nullptr ||
            !qtscreen::test::ChooseEntry(drives, QString::fromStdString(operation_.DriveEntry(medium)))) {
            failed = true;
            std::fprintf(stderr, "operation-driver: no drive %s to choose\n", operation_.DriveEntry(medium).c_str());
            Click(dialog->findChild<QPushButton*>(QStringLiteral("2")));
            return;
        }
        Click(dialog->findChild<QPushButton*>(QStringLiteral("1")));
    }

    const Operation& operation_;
    const QString path_;
    Phase phase_ = Phase::Start;
    // A QPointer becomes null when its window is destroyed, so a later dialog at the same address
    // is not taken for one already answered.
    QPointer<QWidget> answered_;
    int prompts_ = 0;
    bool looking_ = false;
};

} // namespace

int RunOnQtScreen(int& argc, char** argv, const Operation& operation, const std::string& modulePath)
{
    // The screen comes first, because qApp must exist before the filter is installed; the filter
    // in turn must be in place before the main window shows, as that event starts the operation.
    std::unique_ptr<ui::Screen> screen = qtscreen::CreateQtScreen(argc, argv);
    QtUser user(operation, QString::fromStdString(operation.hostPath));
    qApp->installEventFilter(&user);
    CPvlApp app;
    const int exitCode = ui::AfxWinMain(app, *screen, res::ProgramResources(), modulePath, "");
    qApp->removeEventFilter(&user);
    return user.failed ? 1 : exitCode;
}
