#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The English forms of the program's texts, read from a gettext message catalogue (.mo, compiled
// by msgfmt from po/en.po), keyed by the Japanese text. Keys and translations are held in code
// page 932, as the program's texts are, so a lookup compares bytes.
//
// A text reaches the user already filled in ("ﾄﾞﾗｲﾌﾞ[A:]..."), so a key that holds printf
// conversions (%s, %c, %d and its widths, %%) is a pattern: it matches a text whose conversions
// stand for any text, one byte and a number, and the translation gets the matched parts, in order
// or by position (%2$s). A matched text part is itself translated, so a text built from two known
// ones reads whole. A text of several lines that no key matches is translated line by line.
// It does not choose the language (language.h) and knows nothing of where texts are shown.

namespace language {

class Catalogue {
public:
    // The catalogue in a .mo file; nothing when the file cannot be read or is not one.
    static std::optional<Catalogue> Load(const std::string& hostPath);

    // The English form of a code page 932 text, or the text as it is when the catalogue has none.
    std::string Translate(std::string_view text) const;

    // True when the catalogue has a key that gives this text (or a pattern key that matches it) a
    // translation; a text that only splits into translated lines does not count.
    bool Knows(std::string_view text) const;

private:
    struct Pattern {
        std::string key;
        std::string translation;
    };

    std::optional<std::string> TranslateWhole(std::string_view text) const;

    std::unordered_map<std::string, std::string> exact_;
    // Most literal bytes first, so that the most particular pattern wins.
    std::vector<Pattern> patterns_;
};

} // namespace language
