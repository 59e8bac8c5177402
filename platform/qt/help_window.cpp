/*
 * Shows a help text in a read-only window that wraps it to its own width. Show passes the text
 * through HelpParagraphs first, which undoes the line breaks inside paragraphs, since these would
 * otherwise remain as short lines beside the wrapped ones. The window is built once and each Show
 * replaces its title and text.
 */
#include "platform/qt/help_window.h"

#include <QKeySequence>
#include <QShortcut>
#include <QStringList>
#include <QTextDocument>
#include <QVBoxLayout>

#include "platform/qt/screen_text.h"

namespace qtscreen {

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 400;
// Room between the text and the window's edges.
constexpr int kMargin = 8;

// Whether a line (without its indentation) starts a paragraph of its own.
bool StartsParagraph(const QString& line)
{
    if (line.startsWith(u'■') || line.startsWith(u'・'))
        return true;
    qsizetype digits = 0;
    while (digits < line.size() && line[digits].isDigit())
        ++digits;
    // The number needs a full stop and a space after it, so "12. Open" starts a step while "3.5
    // MB" continues the line before.
    return digits > 0 && line.mid(digits).startsWith(QStringLiteral(". "));
}

bool IsLatin(QChar c)
{
    return c.unicode() < 0x80 && !c.isSpace();
}

} // namespace

// The flag open means the last entry is a paragraph that can still grow. A blank line clears it
// and adds one empty entry, so a run of blank lines leaves a single gap and leading ones leave
// none.
QString HelpParagraphs(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList paragraphs;
    bool open = false;
    for (const QString& raw : normalised.split(u'\n')) {
        const QString line = raw.trimmed();
        if (line.isEmpty()) {
            if (open)
                paragraphs << QString();
            open = false;
            continue;
        }
        if (!open || StartsParagraph(line)) {
            // A step or bullet keeps its indentation; only continuations lose theirs.
            paragraphs << raw.left(raw.indexOf(line.front())) + line;
            open = true;
            continue;
        }
        QString& last = paragraphs.last();
        // Japanese lines join without a gap, but two ASCII ends need the space the line break
        // stood for: "help" and "file" become "help file". Neither string is empty here, as back()
        // and front() require.
        if (IsLatin(last.back()) && IsLatin(line.front()))
            last += u' ';
        last += line;
    }
    while (!paragraphs.isEmpty() && paragraphs.last().isEmpty())
        paragraphs.removeLast();
    return paragraphs.join(u'\n');
}

HelpWindow::HelpWindow() : text_(new QPlainTextEdit(this))
{
    text_->setReadOnly(true);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    text_->document()->setDocumentMargin(kMargin);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(text_);
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    resize(kWidth, kHeight);
}

void HelpWindow::Show(std::string_view title, std::string_view contents)
{
    setWindowTitle(ToQString(title));
    text_->setPlainText(HelpParagraphs(ToQString(contents)));
    show();
    raise();
    activateWindow();
}

} // namespace qtscreen
