#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

#include <string_view>

// The help program's window: shows a help text, read only, in a window of its own, its paragraphs
// wrapped to the window's width. Showing help again replaces the text and brings the window up;
// Escape closes it. It is a window of its own like the help program was, so it has no Qt parent
// and a disabled main window leaves it usable. It takes the application's icon.

namespace qtscreen {

class HelpWindow : public QWidget {
public:
    HelpWindow();

    void Show(std::string_view title, std::string_view contents);

    const QPlainTextEdit* TextView() const { return text_; }

private:
    QPlainTextEdit* text_;
};

// A help text broken into lines of a fixed width, as the file holds it, turned into paragraphs of
// one line each that the window wraps: a line continues the one before it unless it is empty,
// follows an empty one, or starts a heading (■), a numbered step ("1. ") or a bullet (・). A
// continuation loses its indentation; a blank joins it only between two Latin characters.
QString HelpParagraphs(const QString& text);

} // namespace qtscreen
