#include "platform/qt/message_box.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>

#include <span>

#include "platform/qt/line_breaks.h"
#include "platform/qt/screen_text.h"
#include "platform/ui/services.h"

namespace qtscreen {

namespace {

struct MessageButton {
    int id;
    const char16_t* label;
    QMessageBox::ButtonRole role;
};

// The label and role of each button a box can have: the labels of the Japanese platform, with their
// access keys, and Cancel in the half-width form that the program's dialogs use.
constexpr MessageButton kButtons[] = {
    {ui::IDOK, u"OK", QMessageBox::AcceptRole},
    {ui::IDCANCEL, u"ｷｬﾝｾﾙ", QMessageBox::RejectRole},
    {ui::IDYES, u"はい(&Y)", QMessageBox::YesRole},
    {ui::IDNO, u"いいえ(&N)", QMessageBox::NoRole},
    {ui::IDRETRY, u"再試行(&R)", QMessageBox::AcceptRole},
    {ui::IDABORT, u"中止(&A)", QMessageBox::RejectRole},
    {ui::IDIGNORE, u"無視(&I)", QMessageBox::AcceptRole},
};

const MessageButton& ButtonOf(int id)
{
    for (const MessageButton& button : kButtons)
        if (button.id == id)
            return button;
    return kButtons[0];
}

// A message box that draws its focused button as focused from the start. A box whose question
// must be answered (no Cancel, more than one button) takes neither Escape nor a close request:
// Qt would otherwise answer with the button it finds for the No role, so that Escape on
// "Stop the copy?" would go on and Escape on "Clear the medium?" could be taken for an answer.
class MessageBoxWindow : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

    void SetNeedsAnswer(bool needsAnswer) { needsAnswer_ = needsAnswer; }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        DrawFocus(this);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (needsAnswer_ && event->matches(QKeySequence::Cancel)) {
            event->accept();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        if (needsAnswer_) {
            event->ignore();
            return;
        }
        QMessageBox::closeEvent(event);
    }

private:
    bool needsAnswer_ = false;
};

QMessageBox::Icon IconOf(ui::UINT type)
{
    switch (type & ui::MB_ICONMASK) {
    case ui::MB_ICONHAND:
        return QMessageBox::Critical;
    case ui::MB_ICONQUESTION:
        return QMessageBox::Question;
    case ui::MB_ICONEXCLAMATION:
        return QMessageBox::Warning;
    case ui::MB_ICONASTERISK:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

} // namespace

int RunMessageBox(QWidget* owner, std::string_view text, std::string_view caption, ui::UINT type,
                  const std::optional<DialogColours>& colours)
{
    return RunMessageBox(owner, ToQString(text), ToQString(caption), type, colours);
}

int RunMessageBox(QWidget* owner, const QString& text, const QString& caption, ui::UINT type,
                  const std::optional<DialogColours>& colours)
{
    MessageBoxWindow box(owner);
    if (colours)
        UseDialogColours(&box, *colours);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(WithJapaneseLineBreaks(text));
    box.setIcon(IconOf(type));
    const std::span<const int> buttons = ui::MessageBoxButtons(type);
    QAbstractButton* escape = nullptr;
    for (const int id : buttons) {
        const MessageButton& choice = ButtonOf(id);
        QPushButton* button = box.addButton(ToUserText(choice.label), choice.role);
        button->setProperty("commandId", id);
        if (id == ui::IDCANCEL)
            escape = button;
        const int defaultId = (type & ui::MB_DEFBUTTON2) != 0 && buttons.size() > 1 ? buttons[1] : buttons.front();
        if (id == defaultId)
            box.setDefaultButton(button);
    }
    // Escape answers Cancel where there is one, and OK in a box with OK alone; a Yes/No question
    // must be answered, so it offers no close button either.
    if (escape == nullptr && buttons.size() == 1)
        escape = box.defaultButton();
    box.setEscapeButton(escape);
    if (escape == nullptr) {
        box.SetNeedsAnswer(true);
        box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    }
    // A box whose window was destroyed from outside is made again and shows on; its loop ended
    // with the old window, so it runs again until the box is answered or closed.
    do
        box.exec();
    while (box.clickedButton() == nullptr && box.isVisible());
    if (QAbstractButton* clicked = box.clickedButton())
        return clicked->property("commandId").toInt();
    // Closed without a button (the title bar): the escape answer, as the platform gives it.
    return escape != nullptr ? escape->property("commandId").toInt() : buttons.front();
}

} // namespace qtscreen
