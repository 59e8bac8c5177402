#pragma once

#include <QString>

#include <ostream>

// Whether the machine has a font that shows the program's Japanese texts. Without one, Qt draws
// every character of the windows as an empty box and says nothing, so the screen checks once at
// start and says on standard error what is missing. It does not choose the dialog font (see
// dialog_units.h) and does not look at the texts a window shows later.

namespace qtscreen {

// The characters the check asks a font for: every half-width katakana, and the kanji, kana and
// punctuation of the program's windows and messages.
QString ProgramCharacters();

// True when one installed family, the dialog font's first, covers every character of texts.
// Needs the Qt application object.
bool InstalledFontCovers(const QString& texts);

// Writes one line to out when no installed family covers the program's characters; true when
// it did.
bool WarnWhenNoFontCoversProgramTexts(std::ostream& out);

} // namespace qtscreen
