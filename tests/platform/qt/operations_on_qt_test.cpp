#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/pvl_app.h"
#include "platform/dos/dos_time.h"
#include "platform/qt/line_breaks.h"
#include "platform/ui/win_app.h"
#include "res/program_resources.h"
#include "run/copy_info.h"
#include "tests/support/qt_harness.h"
#include "tests/support/temp_drives.h"

// The whole program on the Qt screen with a copy and a restore clicked through as a user does them,
// from timers: the main window's buttons, Qt's file dialog and directory chooser, the program's
// dialogs with their drive lists, the confirmation box and the medium prompts. The media are virtual
// drives small enough that the file needs two of them. A copy cancelled from the processing dialog
// stops at once and marks no medium as the last one.

namespace qtscreen::test {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kCluster = 512;
// The first medium holds the record and two blocks of the copy; the rest goes to the second.
constexpr std::uint64_t kFirstPiece = 16384;
constexpr std::size_t kSourceSize = 30000;
// 2001-02-03 04:05:06 in the DOS packing: even seconds, so the time survives the media unchanged.
constexpr std::uint16_t kSourceDate = (21 << 9) | (2 << 5) | 3;
constexpr std::uint16_t kSourceTime = (4 << 11) | (5 << 5) | 3;
// How long a whole run may take before the watchdog ends it as a failure.
constexpr int kRunDeadlineMilliseconds = 15000;

const QString kDestCaption = QString::fromUtf16(u"ｺﾋﾟｰ先の指定");
const QString kCopyPrompt = QString::fromUtf16(u"コピーするディスクのセット");
const QString kRestoreSource = QString::fromUtf16(u"復元もとの指定");
const QString kRestorePrompt = QString::fromUtf16(u"復元メディアのセット");
const QString kDirectoryTitle = QString::fromUtf16(u"復元先ディレクトリ");
const QString kProcessing = QString::fromUtf16(u"処理中...");

std::string Content(std::size_t size)
{
    return ::test::Content(size, 4711);
}

std::time_t ModificationTime(const fs::path& path)
{
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mtime : 0;
}

// The innermost modal window when it is a dialog of this title waiting for the user; optionally
// only while one of its labels starts with prefix (the prompts for medium 1 and 2 share a title,
// and the first can still be up when the user has already pressed its OK).
template <class Dialog = QDialog> std::function<QWidget*()> Waiting(const QString& title, const QString& prefix = {})
{
    return [title, prefix]() -> QWidget* {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible() || dialog->windowTitle() != title)
            return nullptr;
        if (prefix.isEmpty())
            return dialog;
        for (const QLabel* label : dialog->template findChildren<QLabel*>())
            if (label->text().startsWith(prefix))
                return dialog;
        return nullptr;
    };
}

QString MediumPrefix(int number)
{
    return QString::number(number) + QString::fromUtf16(u"枚目");
}

// The program's processing dialog, modeless, once it shows a progress text.
QWidget* ProcessingWithProgress()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!widget->isVisible() || widget->windowTitle() != kProcessing)
            continue;
        const auto* progress = widget->findChild<QLabel*>(QStringLiteral("132"));
        if (progress != nullptr && !progress->text().isEmpty())
            return widget;
    }
    return nullptr;
}

template <class T> T* Control(QWidget* dialog, int id)
{
    auto* control = dialog->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << "no control " << id << " in " << dialog->windowTitle().toStdString();
    return control;
}

// Chooses an entry of the dialog's drop-down list id as a user does.
void ChooseEntry(QWidget* dialog, int id, const char* entry)
{
    if (auto* list = Control<QComboBox>(dialog, id)) {
        EXPECT_TRUE(qtscreen::test::ChooseEntry(list, QString::fromLatin1(entry))) << "no entry " << entry;
    }
}

void ClickButton(QWidget* dialog, int id)
{
    if (auto* button = Control<QPushButton>(dialog, id))
        Click(button);
}

void ClickMessageButton(QWidget* widget, const char16_t* label)
{
    auto* box = static_cast<QMessageBox*>(widget);
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QString::fromUtf16(label))
            return Click(button);
    ADD_FAILURE() << "no button in the message box " << WithoutLineBreakMarks(box->text()).toStdString();
}

// Answers Qt's file dialog with a name in a host directory (none for the directory chooser).
void AnswerFileDialog(QWidget* widget, const fs::path& directory, const QString& name)
{
    qtscreen::test::AnswerFileDialog(static_cast<QFileDialog*>(widget), QString::fromStdString(directory.string()),
                                     name);
}

void Picture(QWidget* window, const char* name)
{
    EXPECT_FALSE(SavePicture(window, QString::fromLatin1(name)).isEmpty()) << name;
}

// One thing the user does once a window is there.
struct Step {
    std::function<QWidget*()> find;
    std::function<void(QWidget*)> act;
};

// Runs the steps in order, each once its window is there; a step's window that never comes fails
// the test through WhenVisible's safety timeout.
void Play(std::shared_ptr<const std::vector<Step>> steps, std::size_t next = 0)
{
    if (next == steps->size())
        return;
    WhenVisible((*steps)[next].find, [steps, next](QWidget* window) {
        (*steps)[next].act(window);
        Play(steps, next + 1);
    });
}

// Like WhenVisible, but looks at every turn of the event loop, so that it sees the first progress
// of a running copy before the copy has gone much further.
void AtFirstSight(const std::function<QWidget*()>& find, const std::function<void(QWidget*)>& action)
{
    auto* timer = new QTimer;
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, action] {
        if (QWidget* widget = find()) {
            timer->stop();
            timer->deleteLater();
            action(widget);
        } else if (clock->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "the expected window did not show";
        }
    });
    timer->start(0);
}

class OperationsOnQt : public testing::Test {
protected:
    OperationsOnQt() : screen_(noArguments, nullptr) {}

    // Drive A, the first medium, with room for the record and firstPiece bytes; B, the second
    // medium, with ample room; C, fixed, holding the program, its settings and the file to copy at
    // C:\DATA\BIG.BIN with the source's date and time.
    void MakeDrives(std::uint64_t firstPiece, std::size_t size)
    {
        drives_.emplace(std::initializer_list<::test::DriveSpec>{
            {'A', "removable", kCluster + firstPiece}, {'B', "removable", std::uint64_t{1} << 26}, {'C', "fixed"}});
        fs::create_directories(drives_->Root('C') / "OUT");
        source_ = Content(size);
        drives_->Write('C', "DATA/BIG.BIN", source_);
        const std::time_t stamp = dos::UnixFromDosDateTime(kSourceDate, kSourceTime);
        const utimbuf times{stamp, stamp};
        ASSERT_EQ(utime(SourceFile().c_str(), &times), 0);
    }
    fs::path SourceFile() const { return drives_->Root('C') / "DATA" / "BIG.BIN"; }

    // Runs the program until it ends; the steps run once the main window is up. A run that does not
    // end in time fails: a watchdog then escapes whatever waits, and as a last resort ends the test
    // program rather than let it hang.
    void Run(const std::vector<Step>& steps)
    {
        WhenVisible([] { return VisibleTopLevel<QMainWindow>(); },
                    [steps](QWidget* frame) {
                        EXPECT_TRUE(ShowAndActivate(frame));
                        Play(std::make_shared<const std::vector<Step>>(steps));
                    });
        QTimer watchdog;
        int overdue = 0;
        QObject::connect(&watchdog, &QTimer::timeout, [&overdue] {
            if (overdue++ == 0)
                ADD_FAILURE() << "the run did not end in time";
            if (overdue > 50) {
                std::fputs("the program could not be ended\n", stderr);
                std::_Exit(1);
            }
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                modal->reject();
            else if (QWidget* processing = ProcessingWithProgress())
                ClickButton(processing, 2);
            else if (auto* frame = VisibleTopLevel<QMainWindow>(); frame != nullptr && frame->isEnabled())
                ClickMain(frame, 120);
        });
        QTimer::singleShot(kRunDeadlineMilliseconds, &watchdog, [&watchdog] { watchdog.start(100); });
        CPvlApp app;
        ui::AfxWinMain(app, screen_, res::ProgramResources(), "C:\\PARVOLIN.EXE", "");
    }

    // A click on a button of the main window's form. On a desktop the click itself makes the window
    // active; the offscreen platform leaves no window active once an operation's dialogs are gone,
    // and the Exit button closes the active window, so the window is activated first.
    static void ClickMain(QWidget* frame, int id)
    {
        EXPECT_TRUE(ShowAndActivate(frame));
        ClickButton(static_cast<QMainWindow*>(frame)->centralWidget(), id);
    }

    // The steps from the main window's コピー button to the OK on the prompt for medium 1: the file,
    // the destination dialog on drive A, the confirmation.
    std::vector<Step> CopyUntilFirstMedium() const
    {
        return {
            {[] { return VisibleTopLevel<QMainWindow>(); }, [](QWidget* frame) { ClickMain(frame, 101); }},
            {Waiting<QFileDialog>(QString::fromUtf16(u"コピーするファイル")),
             [this](QWidget* dialog) {
                 AnswerFileDialog(dialog, SourceFile().parent_path(), QStringLiteral("BIG.BIN"));
             }},
            {Waiting(kDestCaption),
             [](QWidget* dialog) {
                 ChooseEntry(dialog, 107, "[-a-]");
                 Picture(dialog, "copy-destination-dialog");
                 ClickButton(dialog, 1);
             }},
            {Waiting<QMessageBox>(QStringLiteral("Parvolin")),
             [](QWidget* box) {
                 EXPECT_TRUE(WithoutLineBreakMarks(static_cast<QMessageBox*>(box)->text())
                                 .contains(QString::fromUtf16(u"実行していいですか？")));
                 ClickMessageButton(box, u"OK");
             }},
            {Waiting(kCopyPrompt, MediumPrefix(1)),
             [](QWidget* prompt) {
                 Picture(prompt, "copy-disk-prompt");
                 ClickButton(prompt, 1);
             }},
        };
    }

    // The main window is back in the user's hands: enabled, with no dialog of the operation left.
    static QWidget* Idle()
    {
        auto* frame = VisibleTopLevel<QMainWindow>();
        if (frame == nullptr || !frame->isEnabled() || QApplication::activeModalWidget() != nullptr)
            return nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == kProcessing)
                return nullptr;
        return frame;
    }

    CopyInfoRecord Record(char letter) const
    {
        const std::string bytes = drives_->Read(letter, "VARNO.$$$");
        EXPECT_EQ(bytes.size(), static_cast<std::size_t>(kCopyInfoBytes));
        std::uint8_t raw[kCopyInfoBytes] = {};
        std::copy_n(bytes.begin(), std::min<std::size_t>(bytes.size(), kCopyInfoBytes), raw);
        return DecodeCopyInfo(raw);
    }

    std::optional<::test::TempDrives> drives_;
    QtScreen screen_;
    std::string source_;
};

TEST_F(OperationsOnQt, ACopyOverTwoMediaRestoresToTheFileWithItsDateAndTime)
{
    MakeDrives(kFirstPiece, kSourceSize);
    bool copied = false;
    bool restored = false;
    std::vector<Step> steps = CopyUntilFirstMedium();
    const std::vector<Step> rest = {
        {Waiting(kCopyPrompt, MediumPrefix(2)),
         [](QWidget* prompt) {
             ChooseEntry(prompt, 112, "[-b-]");
             ClickButton(prompt, 1);
         }},
        {Idle,
         [&](QWidget* frame) {
             copied = true;
             std::string joined;
             for (const char letter : {'A', 'B'}) {
                 SCOPED_TRACE(std::string("medium ") + letter);
                 const CopyInfoRecord record = Record(letter);
                 EXPECT_EQ(record.nDiskNo, letter == 'A' ? 1 : 2);
                 EXPECT_EQ(record.nLastDisk, letter == 'A' ? 0 : 1);
                 EXPECT_EQ(record.dwFileSize, kSourceSize);
                 EXPECT_EQ(CopyInfoFileName(record), "BIG.BIN");
                 const std::string piece = drives_->Read(letter, "BIG.BIN");
                 EXPECT_EQ(piece.size(), letter == 'A' ? kFirstPiece : kSourceSize - kFirstPiece);
                 joined += piece;
             }
             EXPECT_TRUE(joined == source_) << "the joined pieces differ from the file";
             ClickMain(frame, 102);
         }},
        {Waiting(kRestoreSource),
         [](QWidget* dialog) {
             ChooseEntry(dialog, 109, "[-a-]");
             ClickButton(dialog, 1);
         }},
        {Waiting<QFileDialog>(kDirectoryTitle),
         [this](QWidget* dialog) { AnswerFileDialog(dialog, drives_->Root('C') / "OUT", QString()); }},
        {Waiting(kRestorePrompt, MediumPrefix(1)), [](QWidget* prompt) { ClickButton(prompt, 1); }},
        // Medium 2 stays in drive B, where the copy put it; the user names that drive.
        {Waiting(kRestorePrompt, MediumPrefix(2)),
         [](QWidget* prompt) {
             ChooseEntry(prompt, 109, "[-b-]");
             ClickButton(prompt, 1);
         }},
        {Idle,
         [&](QWidget* frame) {
             restored = true;
             ClickMain(frame, 120);
         }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    Run(steps);

    ASSERT_TRUE(copied);
    ASSERT_TRUE(restored);
    const fs::path output = drives_->Root('C') / "OUT" / "BIG.BIN";
    EXPECT_TRUE(drives_->Read('C', "OUT/BIG.BIN") == source_) << "the restored file differs from the source";
    EXPECT_EQ(ModificationTime(output), ModificationTime(SourceFile()));
    EXPECT_EQ(ModificationTime(output), dos::UnixFromDosDateTime(kSourceDate, kSourceTime));
}

TEST_F(OperationsOnQt, CancelInTheProcessingDialogStopsTheCopyAndMarksNoMediumLast)
{
    // A first medium of eight megabytes and a file of four times that: the cancel comes long before
    // either could end, even with the progress drawn only every 50 ms (a medium of one megabyte is
    // written before the first look at the window).
    constexpr std::uint64_t kRoom = std::uint64_t{8} << 20;
    MakeDrives(kRoom, 4 * kRoom);
    bool stopped = false;
    bool mainWindowEnabledWhileCopying = true;
    std::vector<Step> steps = CopyUntilFirstMedium();
    // The processing dialog is watched from the OK on the first prompt on, at every turn.
    const auto promptOk = steps.back().act;
    steps.back().act = [promptOk, &mainWindowEnabledWhileCopying](QWidget* prompt) {
        promptOk(prompt);
        AtFirstSight(ProcessingWithProgress, [&mainWindowEnabledWhileCopying](QWidget* processing) {
            // No second command may start from the main window while the copy runs.
            const QMainWindow* frame = VisibleTopLevel<QMainWindow>();
            mainWindowEnabledWhileCopying = frame == nullptr || frame->isEnabled();
            Picture(processing, "processing-dialog-during-copy");
            ClickButton(processing, 2);
        });
    };
    steps.push_back({Idle, [&](QWidget* frame) {
                         stopped = true;
                         ClickMain(frame, 120);
                     }});
    Run(steps);

    ASSERT_TRUE(stopped);
    EXPECT_FALSE(mainWindowEnabledWhileCopying);
    const CopyInfoRecord record = Record('A');
    EXPECT_EQ(record.nDiskNo, 1);
    EXPECT_EQ(record.nLastDisk, 0);
    const std::string piece = drives_->Read('A', "BIG.BIN");
    // Stopped within the first medium: a part of it written, the rest of the file never asked for.
    EXPECT_LT(piece.size(), kRoom);
    EXPECT_TRUE(piece == source_.substr(0, piece.size())) << "the piece is not the start of the file";
    EXPECT_FALSE(fs::exists(drives_->Root('B') / "VARNO.$$$"));
}

} // namespace
} // namespace qtscreen::test
