#pragma once

#include <QString>

// Where a wrapped text may break, as the program's Japanese platform breaks it: after a space,
// and between two characters of which one is full-width, except before a character that may not
// start a line (closing brackets, 、。, small kana, the prolonged sound mark, voiced sound marks)
// and after one that may not end it (opening brackets). A run of half-width characters (Latin
// letters, digits and half-width katakana such as ﾓｼﾞｭｰﾙ) is one word and stays whole. Qt's own
// line breaking breaks between any two kana; it does not decide where lines end: the text's
// layout still does.

namespace qtscreen {

// The text with a word joiner (U+2060, which shows nothing) at every place where it must not
// break, so that Qt's layout breaks it only where the rules above allow.
QString WithJapaneseLineBreaks(const QString& text);

// The text without the word joiners that WithJapaneseLineBreaks adds.
QString WithoutLineBreakMarks(const QString& text);

} // namespace qtscreen
