#include "platform/dos/code_page.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <langinfo.h>
#include <memory>

#include "platform/dos/sjis.h"

namespace dos {
namespace {

const iconv_t kNoDescriptor = reinterpret_cast<iconv_t>(-1);

// One iconv descriptor, for one direction, kept open for as long as the object lives.
class Converter {
public:
    Converter(const std::string& to, const std::string& from) : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
    ~Converter()
    {
        if (descriptor_ != kNoDescriptor) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return descriptor_ != kNoDescriptor; }

    // The converted text. A character without a form in the target ends the conversion (nothing is
    // returned), or with replaceCp932 becomes '?' and the conversion goes on after it: the source
    // is then code page 932, whose characters are one or two bytes long.
    std::optional<std::string> Convert(std::string_view text, bool replaceCp932, bool* incomplete = nullptr) const
    {
        if (incomplete != nullptr) {
            *incomplete = false;
        }
        if (!IsOpen()) {
            return std::nullopt;
        }
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);
        std::string out(text.size() * 2 + 4, '\0');
        char* in = const_cast<char*>(text.data());
        std::size_t inLeft = text.size();
        std::size_t written = 0;
        while (true) {
            char* outPtr = out.data() + written;
            std::size_t outLeft = out.size() - written;
            const std::size_t result = iconv(descriptor_, &in, &inLeft, &outPtr, &outLeft);
            written = out.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                break;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (!replaceCp932) {
                if (incomplete != nullptr) {
                    *incomplete = errno == EINVAL;
                }
                return std::nullopt;
            }
            const std::size_t skip = std::min<std::size_t>(inLeft, IsLeadByte(static_cast<unsigned char>(*in)) ? 2 : 1);
            in += skip;
            inLeft -= skip;
            out.resize(std::max(out.size(), written + 1));
            out[written++] = '?';
        }
        out.resize(written);
        return out;
    }

private:
    iconv_t descriptor_;
};

// The locale's character set; plain C (ASCII) cannot show Japanese, so it means UTF-8.
std::string LocaleCharset()
{
    const char* codeset = nl_langinfo(CODESET);
    const std::string charset = codeset != nullptr ? codeset : "";
    if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII" || charset == "US-ASCII") {
        return "UTF-8";
    }
    return charset;
}

// The converters between code page 932 and the locale's character set, opened again when the
// locale changed; UTF-8 when iconv does not know the locale's character set.
struct LocaleConverters {
    std::string charset;
    std::unique_ptr<Converter> toLocale;
    std::unique_ptr<Converter> fromLocale;
};

const LocaleConverters& CurrentLocaleConverters()
{
    static LocaleConverters converters;
    const std::string charset = LocaleCharset();
    if (!converters.toLocale || charset != converters.charset) {
        converters.charset = charset;
        converters.toLocale = std::make_unique<Converter>(charset, "CP932");
        converters.fromLocale = std::make_unique<Converter>("CP932", charset);
        if (!converters.toLocale->IsOpen() || !converters.fromLocale->IsOpen()) {
            converters.toLocale = std::make_unique<Converter>("UTF-8", "CP932");
            converters.fromLocale = std::make_unique<Converter>("CP932", "UTF-8");
        }
    }
    return converters;
}

// True when the code page 932 text holds a ':' or a separator as a character of its own.
bool HoldsPathCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
            ++i;
        } else if (IsSeparator(text[i]) || text[i] == ':') {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view text)
{
    static const Converter converter("UTF-8", "CP932");
    return converter.Convert(text, false);
}

std::optional<std::string> Utf8ToCp932(std::string_view text)
{
    static const Converter converter("CP932", "UTF-8");
    return converter.Convert(text, false);
}

std::optional<std::string> DosNameOfHostName(std::string_view hostName)
{
    std::optional<std::string> name = Utf8ToCp932(hostName);
    if (!name || HoldsPathCharacter(*name) || Cp932ToUtf8(*name) != hostName) {
        return std::nullopt;
    }
    return name;
}

std::string Cp932ToLocale(std::string_view text)
{
    return CurrentLocaleConverters().toLocale->Convert(text, true).value_or(std::string());
}

std::optional<std::string> LocaleToCp932(std::string_view text, bool* incomplete)
{
    return CurrentLocaleConverters().fromLocale->Convert(text, false, incomplete);
}

std::string ToUpperCp932(std::string_view text)
{
    std::string upper(text);
    for (std::size_t i = 0; i < upper.size(); ++i) {
        if (IsLeadByte(static_cast<unsigned char>(upper[i]))) {
            ++i;
        } else {
            upper[i] = ToUpperAscii(upper[i]);
        }
    }
    return upper;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return EqualsIgnoringCase(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()));
}

} // namespace dos
