#include "platform/qt/line_breaks.h"

namespace qtscreen {

namespace {

constexpr char16_t kWordJoiner = u'\u2060';

// Characters that may not start a line, and characters that may not end one.
constexpr char16_t kNoLineStart[] =
    u"、。，．・：；？！゛゜ヽヾゝゞ々ー）］｝」』】〕〉》’”"
    u"ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ｡｣､･ｰﾞﾟｧｨｩｪｫｬｭｮｯ)]},.!?:;";
constexpr char16_t kNoLineEnd[] = u"（［｛「『【〔〈《‘“｢([{";

bool In(const char16_t* set, QChar character)
{
    for (const char16_t* c = set; *c != 0; ++c)
        if (*c == character.unicode())
            return true;
    return false;
}

// A character of the half-width set: the single-byte characters of code page 932.
bool HalfWidth(QChar character)
{
    const char16_t c = character.unicode();
    return c < 0x80 || (c >= 0xFF61 && c <= 0xFF9F);
}

bool MayBreakBetween(QChar before, QChar after)
{
    if (before == u'\n' || after == u'\n' || after.isLowSurrogate())
        return true;
    if (In(kNoLineStart, after) || In(kNoLineEnd, before))
        return false;
    if (before == u' ')
        return true;
    return !(HalfWidth(before) && HalfWidth(after));
}

} // namespace

QString WithJapaneseLineBreaks(const QString& text)
{
    QString out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i > 0 && !MayBreakBetween(text[i - 1], text[i]))
            out += QChar(kWordJoiner);
        out += text[i];
    }
    return out;
}

QString WithoutLineBreakMarks(const QString& text)
{
    QString out = text;
    out.remove(QChar(kWordJoiner));
    return out;
}

} // namespace qtscreen
