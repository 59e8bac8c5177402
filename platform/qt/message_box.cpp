#include "platform/qt/message_box.h"

#include <QMessageBox>
#include <QPushButton>

#include <span>

#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

struct MessageButton {
    int id;
    const char16_t* label;
    QMessageBox::ButtonRole role;
};

constexpr MessageButton kOk{ui::IDOK, u"OK", QMessageBox::AcceptRole};
constexpr MessageButton kCancel{ui::IDCANCEL, u"キャンセル", QMessageBox::RejectRole};
constexpr MessageButton kYes{ui::IDYES, u"はい", QMessageBox::YesRole};
constexpr MessageButton kNo{ui::IDNO, u"いいえ", QMessageBox::NoRole};
constexpr MessageButton kRetry{ui::IDRETRY, u"再試行", QMessageBox::AcceptRole};
constexpr MessageButton kAbort{ui::IDABORT, u"中止", QMessageBox::RejectRole};
constexpr MessageButton kIgnore{ui::IDIGNORE, u"無視", QMessageBox::AcceptRole};

constexpr MessageButton kOkButtons[] = {kOk};
constexpr MessageButton kOkCancelButtons[] = {kOk, kCancel};
constexpr MessageButton kAbortRetryIgnoreButtons[] = {kAbort, kRetry, kIgnore};
constexpr MessageButton kYesNoCancelButtons[] = {kYes, kNo, kCancel};
constexpr MessageButton kYesNoButtons[] = {kYes, kNo};
constexpr MessageButton kRetryCancelButtons[] = {kRetry, kCancel};

std::span<const MessageButton> ButtonsOf(ui::UINT type) {
    switch (type & ui::MB_TYPEMASK) {
    case ui::MB_OKCANCEL: return kOkCancelButtons;
    case ui::MB_ABORTRETRYIGNORE: return kAbortRetryIgnoreButtons;
    case ui::MB_YESNOCANCEL: return kYesNoCancelButtons;
    case ui::MB_YESNO: return kYesNoButtons;
    case ui::MB_RETRYCANCEL: return kRetryCancelButtons;
    default: return kOkButtons;
    }
}

QMessageBox::Icon IconOf(ui::UINT type) {
    switch (type & ui::MB_ICONMASK) {
    case ui::MB_ICONHAND: return QMessageBox::Critical;
    case ui::MB_ICONQUESTION: return QMessageBox::Question;
    case ui::MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case ui::MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

} // namespace

int RunMessageBox(QWidget* owner, std::string_view text, std::string_view caption, ui::UINT type,
                  const std::optional<DialogColours>& colours) {
    return RunMessageBox(owner, ToQString(text), ToQString(caption), type, colours);
}

int RunMessageBox(QWidget* owner, const QString& text, const QString& caption, ui::UINT type,
                  const std::optional<DialogColours>& colours) {
    QMessageBox box(owner);
    if (colours) UseDialogColours(&box, *colours);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(IconOf(type));
    const std::span<const MessageButton> buttons = ButtonsOf(type);
    QAbstractButton* escape = nullptr;
    for (const MessageButton& choice : buttons) {
        QPushButton* button = box.addButton(QString::fromUtf16(choice.label), choice.role);
        button->setProperty("commandId", choice.id);
        if (choice.id == ui::IDCANCEL) escape = button;
        if (&choice == &buttons.front()) box.setDefaultButton(button);
    }
    // Escape answers Cancel where there is one, and OK in a box with OK alone; a Yes/No question
    // must be answered.
    if (escape == nullptr && buttons.size() == 1) escape = box.defaultButton();
    box.setEscapeButton(escape);
    box.exec();
    if (QAbstractButton* clicked = box.clickedButton())
        return clicked->property("commandId").toInt();
    // Closed without a button (the title bar): the escape answer, as the platform gives it.
    return escape != nullptr ? escape->property("commandId").toInt() : buttons.front().id;
}

} // namespace qtscreen
