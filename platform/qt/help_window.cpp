#include "platform/qt/help_window.h"

#include <QVBoxLayout>

#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 400;

} // namespace

HelpWindow::HelpWindow() : text_(new QPlainTextEdit(this)) {
    text_->setReadOnly(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    resize(kWidth, kHeight);
}

void HelpWindow::Show(std::string_view title, std::string_view contents) {
    setWindowTitle(ToQString(title));
    QString text = ToQString(contents);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text_->setPlainText(text);
    show();
    raise();
    activateWindow();
}

} // namespace qtscreen
