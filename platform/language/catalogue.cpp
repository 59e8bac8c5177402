/*
 * Loads a gettext .mo file and translates finished messages, after their values have been filled
 * in. Loading turns each key and translation from UTF-8 into code page 932 and sorts them into
 * exact texts and printf-like patterns. A look-up tries the exact texts, then matches the text
 * backwards against the patterns to recover the filled-in values, which are translated themselves
 * and set into the translation. A text unknown as a whole is tried line by line, and what stays
 * unknown comes back unchanged.
 */
#include "platform/language/catalogue.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/dos/code_page.h"
#include "platform/dos/sjis.h"

namespace language {

namespace {

constexpr std::uint32_t kMoMagic = 0x950412de;
constexpr std::uint32_t kMoMagicSwapped = 0xde120495;

std::uint32_t Swap(std::uint32_t value)
{
    return (value >> 24) | ((value >> 8) & 0xFF00) | ((value << 8) & 0xFF0000) | (value << 24);
}

// The .mo file's 32-bit words in the byte order its magic number gives.
class MoReader {
public:
    explicit MoReader(std::string bytes) : bytes_(std::move(bytes)) {}

    // Must run before Word or String, as it finds out whether the words need swapping. The 28
    // bytes are the .mo header, so its words can be read once this holds.
    bool Valid()
    {
        if (bytes_.size() < 28) {
            return false;
        }
        const std::uint32_t magic = RawWord(0);
        swapped_ = magic == kMoMagicSwapped;
        return magic == kMoMagic || swapped_;
    }

    std::optional<std::uint32_t> Word(std::size_t offset) const
    {
        if (offset + 4 > bytes_.size()) {
            return std::nullopt;
        }
        const std::uint32_t word = RawWord(offset);
        return swapped_ ? Swap(word) : word;
    }

    // The string that the table entry at offset (length, then position) describes.
    std::optional<std::string_view> String(std::size_t entry) const
    {
        const std::optional<std::uint32_t> length = Word(entry);
        const std::optional<std::uint32_t> position = Word(entry + 4);
        // The position is checked first so that the subtraction cannot wrap; adding position and
        // length instead could overflow 32 bits and let a bad entry through.
        if (!length || !position || *position > bytes_.size() || *length > bytes_.size() - *position) {
            return std::nullopt;
        }
        return std::string_view(bytes_).substr(*position, *length);
    }

private:
    std::uint32_t RawWord(std::size_t offset) const
    {
        std::uint32_t word;
        // Copied bytewise because a table may start at an offset that is not aligned for a 32-bit
        // word.
        std::memcpy(&word, bytes_.data() + offset, sizeof word);
        return word;
    }

    std::string bytes_;
    bool swapped_ = false;
};

// The conversions of a pattern key or translation. Each step of a key is a literal byte, a
// conversion or the end; a conversion's position (%2$s) is 0 when it has none.
struct Conversion {
    char kind = 0; // 's', 'c', 'd', or 0 for no conversion
    int position = 0;
    std::size_t length = 0; // bytes of the conversion in the key, '%' included
};

// Reads the conversion that starts at this byte; kind 0 makes the caller take the byte as a
// literal. "%2$-5s" gives kind 's', position 2 and length 6; "%05lu" gives 'd', position 0 and
// length 5.
Conversion ConversionAt(std::string_view key, std::size_t at)
{
    if (key[at] != '%' || at + 1 >= key.size()) {
        return {};
    }
    std::size_t end = at + 1;
    int position = 0;
    std::size_t digitsEnd = end;
    while (digitsEnd < key.size() && key[digitsEnd] >= '0' && key[digitsEnd] <= '9') {
        ++digitsEnd;
    }
    // Digits are a position only when "$" follows; otherwise end stays put and the loop below
    // skips them as flags or width.
    if (digitsEnd < key.size() && key[digitsEnd] == '$' && digitsEnd > end) {
        position = std::stoi(std::string(key.substr(end, digitsEnd - end)));
        end = digitsEnd + 1;
    }
    // Flags, width and length modifiers do not change what a conversion matches.
    while (end < key.size() && std::strchr("-0123456789lhzj", key[end]) != nullptr) {
        ++end;
    }
    if (end >= key.size()) {
        return {};
    }
    const char kind = key[end];
    if (kind == 'd' || kind == 'i' || kind == 'u') {
        return {'d', position, end - at + 1};
    }
    if (kind == 's' || kind == 'c') {
        return {kind, position, end - at + 1};
    }
    return {};
}

std::size_t CharacterLength(std::string_view text, std::size_t at)
{
    return dos::IsLeadByte(static_cast<unsigned char>(text[at])) && at + 1 < text.size() ? 2 : 1;
}

// Matches text against key from the given places on, collecting the parts that the conversions
// stand for. A text part may be empty; it ends on a character boundary of the text.
bool Match(std::string_view key, std::size_t k, std::string_view text, std::size_t t,
           std::vector<std::string_view>& parts)
{
    while (k < key.size()) {
        // Tested before ConversionAt, which would take the first "%" as a literal and could then
        // read the second as the start of a conversion.
        if (key[k] == '%' && k + 1 < key.size() && key[k + 1] == '%') {
            if (t >= text.size() || text[t] != '%') {
                return false;
            }
            k += 2;
            ++t;
            continue;
        }
        const Conversion conversion = ConversionAt(key, k);
        if (conversion.kind == 0) {
            if (t >= text.size() || text[t] != key[k]) {
                return false;
            }
            ++k;
            ++t;
            continue;
        }
        const std::size_t next = k + conversion.length;
        // The places where this conversion's part may end, shortest first. A "%d" needs at least
        // one digit after an optional minus sign; a "%s" may take anything from nothing to the
        // rest of the text.
        std::vector<std::size_t> ends;
        if (conversion.kind == 'c') {
            if (t < text.size()) {
                ends.push_back(t + 1);
            }
        } else if (conversion.kind == 'd') {
            std::size_t end = t < text.size() && text[t] == '-' ? t + 1 : t;
            while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
                ++end;
                ends.push_back(end);
            }
        } else {
            for (std::size_t end = t;; end += CharacterLength(text, end)) {
                ends.push_back(end);
                if (end >= text.size()) {
                    break;
                }
            }
        }
        // Each end is tried with the rest of the key, so an early part grows only as far as
        // needed: "%s: %s" against "a: b: c" gives "a" and "b: c". A failed try takes its part off
        // again, leaving the list as it was for the next.
        for (std::size_t end : ends) {
            parts.push_back(text.substr(t, end - t));
            if (Match(key, next, text, end, parts)) {
                return true;
            }
            parts.pop_back();
        }
        return false;
    }
    return t == text.size();
}

std::size_t LiteralBytes(std::string_view key)
{
    std::size_t count = 0;
    for (std::size_t at = 0; at < key.size();) {
        const Conversion conversion = ConversionAt(key, at);
        at += conversion.kind == 0 ? 1 : conversion.length;
        count += conversion.kind == 0 ? 1 : 0;
    }
    return count;
}

} // namespace

std::optional<Catalogue> Catalogue::Load(const std::string& hostPath)
{
    std::ifstream file(hostPath, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    MoReader reader(std::string(std::istreambuf_iterator<char>(file), {}));
    if (!reader.Valid()) {
        return std::nullopt;
    }
    const std::optional<std::uint32_t> count = reader.Word(8);
    const std::optional<std::uint32_t> keys = reader.Word(12);
    const std::optional<std::uint32_t> translations = reader.Word(16);
    if (!count || !keys || !translations) {
        return std::nullopt;
    }
    Catalogue catalogue;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const std::optional<std::string_view> key = reader.String(*keys + 8 * std::size_t{i});
        const std::optional<std::string_view> translation = reader.String(*translations + 8 * std::size_t{i});
        // An entry that points outside the file refuses the whole catalogue, while one that does
        // not convert is skipped alone.
        if (!key || !translation) {
            return std::nullopt;
        }
        // The empty key holds the catalogue's header.
        if (key->empty()) {
            continue;
        }
        std::optional<std::string> keyText = dos::Utf8ToCp932(*key);
        std::optional<std::string> translationText = dos::Utf8ToCp932(*translation);
        if (!keyText || !translationText) {
            continue;
        }
        // A pattern must hold a literal byte. A bare "%s" would match every text and give the
        // whole of it back as its part, and translating that part would never end.
        if (keyText->find('%') != std::string::npos && LiteralBytes(*keyText) != 0) {
            catalogue.patterns_.push_back({std::move(*keyText), std::move(*translationText)});
        } else {
            catalogue.exact_.emplace(std::move(*keyText), std::move(*translationText));
        }
    }
    // Patterns with more literal bytes go first, since the first match wins: "Drive %s is full"
    // (14) is tried before "Drive %s" (6), which would match the same text. Equal counts keep the
    // file's order.
    std::ranges::stable_sort(catalogue.patterns_, std::greater<>(),
                             [](const Pattern& pattern) { return LiteralBytes(pattern.key); });
    return catalogue;
}

std::optional<std::string> Catalogue::TranslateWhole(std::string_view text) const
{
    if (auto found = exact_.find(std::string(text)); found != exact_.end()) {
        return found->second;
    }
    std::vector<std::string_view> parts;
    for (const Pattern& pattern : patterns_) {
        parts.clear();
        if (!Match(pattern.key, 0, text, 0, parts)) {
            continue;
        }
        std::string result;
        std::size_t next = 0;
        const std::string_view translation = pattern.translation;
        for (std::size_t at = 0; at < translation.size();) {
            if (translation[at] == '%' && at + 1 < translation.size() && translation[at + 1] == '%') {
                result += '%';
                at += 2;
                continue;
            }
            const Conversion conversion = ConversionAt(translation, at);
            if (conversion.kind == 0) {
                result += translation[at++];
                continue;
            }
            // A numbered conversion picks its part by the order in the key, so "%2$s / %1$s" for
            // the key "%s of %s" turns "3 of 10" into "10 / 3". Unnumbered ones take the parts in
            // turn, and a number beyond the parts adds nothing.
            const std::size_t index = conversion.position > 0 ? conversion.position - 1 : next++;
            if (index < parts.size()) {
                // The part goes in as it stood in the text, so a width in the translation has no
                // effect. The recursion ends because a part is shorter than the text by at least
                // the pattern's literal bytes.
                result += Translate(parts[index]);
            }
            at += conversion.length;
        }
        return result;
    }
    return std::nullopt;
}

// False for a text of which only single lines are known, though Translate would still change it.
bool Catalogue::Knows(std::string_view text) const
{
    return TranslateWhole(text).has_value();
}

std::string Catalogue::Translate(std::string_view text) const
{
    if (std::optional<std::string> whole = TranslateWhole(text)) {
        return *whole;
    }
    if (text.find('\n') == std::string_view::npos) {
        return std::string(text);
    }
    std::string result;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        // The pieces hold no line break, so this goes no deeper by lines. Code page 932 has no
        // 0x0A inside a character, so the split cannot cut one in two.
        result += Translate(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) {
            return result;
        }
        result += '\n';
        start = end + 1;
    }
}

} // namespace language
