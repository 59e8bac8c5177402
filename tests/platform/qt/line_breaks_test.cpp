#include <QFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <gtest/gtest.h>

#include <utility>

#include "platform/qt/dialog_units.h"
#include "platform/qt/line_breaks.h"

// Where the message boxes' texts may break: what Qt's line breaking makes of the marked text,
// shown as '|' at every place where a line may end, and a real layout of a long message in a
// narrow box.

namespace qtscreen {
namespace {

// The text with '|' at every line-break opportunity that Qt finds in its marked form.
QString Breaks(const QString& text)
{
    const QString marked = WithJapaneseLineBreaks(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, marked);
    QString shown;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        finder.setPosition(i);
        if (i > 0 && finder.isAtBoundary())
            shown += u'|';
        shown += marked[i];
    }
    return WithoutLineBreakMarks(shown);
}

TEST(JapaneseLineBreaks, KeepHalfWidthWordsWholeAndBreakBetweenFullWidthCharacters)
{
    const std::pair<const char16_t*, const char16_t*> cases[] = {
        // A half-width katakana word, a file name and a space.
        {u"DOSの復元ﾓｼﾞｭｰﾙ KVT.EXE では", u"DOS|の|復|元|ﾓｼﾞｭｰﾙ |KVT.EXE |で|は"},
        // No line starts with 。、？, a small kana or ー, none ends with an opening bracket.
        {u"ｺﾋﾟｰは中断されます。いいですか？", u"ｺﾋﾟｰ|は|中|断|さ|れ|ま|す。|い|い|で|す|か？"},
        {u"「コピー」（ディスク）", u"「コ|ピー」|（ディ|ス|ク）"},
        {u"[-a-]ﾄﾞﾗｲﾌﾞ", u"[-a-]ﾄﾞﾗｲﾌﾞ"},
        // Lines the text itself ends stay where they are.
        {u"ﾒﾃﾞｨｱ\nｾｯﾄ", u"ﾒﾃﾞｨｱ\n|ｾｯﾄ"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Breaks(QString::fromUtf16(text)).toStdString(), QString::fromUtf16(expected).toStdString());
}

TEST(JapaneseLineBreaks, ALongMessageLaidOutNarrowKeepsItsWordsWhole)
{
    const QString text = QString::fromUtf16(
        u"ﾌｧｲﾙ名[ﾃﾞｰﾀﾌｧｲﾙ.DAT]はDOSのﾌｧｲﾙ名にできないため、DOSの復元ﾓｼﾞｭｰﾙ "
        u"KVT.EXE では[ﾃﾞｰﾀﾌｧｲﾙ.DAT]として復元されます。");
    QTextLayout layout(WithJapaneseLineBreaks(text), DialogFont(10));
    layout.beginLayout();
    // Lines about as wide as the longest word force a break at every opportunity that fits.
    QString lines;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(110);
        if (!lines.isEmpty())
            lines += u'|';
        lines += WithoutLineBreakMarks(layout.text().mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    SCOPED_TRACE(lines.toStdString());
    EXPECT_GT(lines.count(u'|'), 4);
    for (const char16_t* word : {u"[ﾃﾞｰﾀﾌｧｲﾙ.DAT]", u"ﾓｼﾞｭｰﾙ", u"KVT.EXE", u"DOS", u"ﾌｧｲﾙ"})
        EXPECT_EQ(lines.count(QString::fromUtf16(word)), text.count(QString::fromUtf16(word)));
    EXPECT_FALSE(lines.contains(QStringLiteral("|、")) || lines.contains(QStringLiteral("|。")));
}

} // namespace
} // namespace qtscreen
