#pragma once

#include <QPlainTextEdit>
#include <QWidget>

#include <string_view>

// The help program's window: shows a help text, read only, in a window of its own. Showing help
// again replaces the text and brings the window up. It is a window of its own like the help
// program was, so it has no Qt parent and a disabled main window leaves it usable.

namespace qtscreen {

class HelpWindow : public QWidget {
public:
    HelpWindow();

    void Show(std::string_view title, std::string_view contents);

    const QPlainTextEdit* TextView() const { return text_; }

private:
    QPlainTextEdit* text_;
};

} // namespace qtscreen
