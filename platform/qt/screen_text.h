#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// Texts crossing between the program (code page 932 bytes) and Qt (Unicode). Labels carry the
// platform's access keys: '&' before a letter, and the dual form 0x1E letter / 0x1F kana. Qt knows
// one mnemonic per label, so the roman letter becomes the Qt mnemonic and the kana key, which the
// old platform used only in kana input mode, is left out of the label and answered apart
// (kana_access_keys.h).

namespace qtscreen {

// The text as Unicode. Bytes that are not code page 932 show as U+FFFD, so a bad text is visible
// rather than lost.
QString ToQString(std::string_view cp932);

// A label for a control that takes access keys: '&' keeps its platform meaning (mnemonic prefix,
// "&&" a literal ampersand), 0x1E before a letter becomes the mnemonic prefix, 0x1F and the kana
// after it are dropped.
QString ToMnemonicLabel(std::string_view cp932);

// A label shown literally: no mnemonic is taken, the access-key marks 0x1E and 0x1F (with its kana)
// are dropped and '&' is an ordinary character. For labels Qt would otherwise scan for mnemonics,
// the ampersands are doubled.
QString ToLiteralLabel(std::string_view cp932, bool escapeAmpersands);

// The kana access key of a label (the character after 0x1F) as Unicode, or an empty text.
QString KanaAccessKey(std::string_view cp932);

// A text of the screen's own (a button's label, a refusal) in the user's language: the Japanese
// text, written here in Unicode, goes through the program's one lookup of texts.
QString ToUserText(std::u16string_view japanese);

// The code page 932 form of a Unicode text, or nothing when a character has none.
std::optional<std::string> ToCp932(const QString& text);

} // namespace qtscreen
