#include "platform/qt/screen_text.h"

#include "platform/dos/code_page.h"
#include "platform/dos/sjis.h"
#include "platform/language/user_text.h"

namespace qtscreen {

namespace {

constexpr char kLetterKey = 0x1E;
constexpr char kKanaKey = 0x1F;

// Bytes in one character starting at text[i]: two for a lead byte with a trail after it.
std::size_t CharLength(std::string_view text, std::size_t i)
{
    return dos::IsLeadByte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// The text without the access-key marks: 0x1E goes, 0x1F goes with the character after it.
// With keepLetterKey, 0x1E becomes '&' instead.
std::string StripAccessKeys(std::string_view text, bool keepLetterKey)
{
    std::string out;
    out.reserve(text.size() + 1);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = CharLength(text, i);
        if (text[i] == kLetterKey) {
            if (keepLetterKey)
                out += '&';
            i += 1;
        } else if (text[i] == kKanaKey) {
            i += 1;
            if (i < text.size())
                i += CharLength(text, i);
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace

QString ToQString(std::string_view cp932)
{
    if (const auto utf8 = dos::Cp932ToUtf8(cp932))
        return QString::fromStdString(*utf8);
    // Convert character by character so that only the bad ones are replaced.
    QString out;
    for (std::size_t i = 0; i < cp932.size();) {
        const std::size_t length = CharLength(cp932, i);
        const auto one = dos::Cp932ToUtf8(cp932.substr(i, length));
        out += one ? QString::fromStdString(*one) : QString(QChar::ReplacementCharacter);
        i += length;
    }
    return out;
}

QString ToMnemonicLabel(std::string_view cp932)
{
    return ToQString(StripAccessKeys(cp932, true));
}

QString ToLiteralLabel(std::string_view cp932, bool escapeAmpersands)
{
    QString text = ToQString(StripAccessKeys(cp932, false));
    if (escapeAmpersands)
        text.replace(u'&', QStringLiteral("&&"));
    return text;
}

QString KanaAccessKey(std::string_view cp932)
{
    for (std::size_t i = 0; i < cp932.size(); i += CharLength(cp932, i)) {
        if (cp932[i] == kKanaKey && i + 1 < cp932.size())
            return ToQString(cp932.substr(i + 1, CharLength(cp932, i + 1)));
    }
    return {};
}

QString ToUserText(std::u16string_view japanese)
{
    const QString text = QString::fromUtf16(japanese.data(), static_cast<qsizetype>(japanese.size()));
    const std::optional<std::string> cp932 = ToCp932(text);
    return cp932 ? ToQString(language::UserText(*cp932)) : text;
}

std::optional<std::string> ToCp932(const QString& text)
{
    return dos::Utf8ToCp932(text.toStdString());
}

} // namespace qtscreen
