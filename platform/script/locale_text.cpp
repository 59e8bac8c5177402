#include "platform/script/locale_text.h"

#include <cerrno>
#include <iconv.h>
#include <langinfo.h>

#include "platform/dos/sjis.h"

namespace script {

namespace {

std::string LocaleCharset()
{
    std::string charset = nl_langinfo(CODESET);
    if (charset.empty() || charset == "ANSI_X3.4-1968" || charset == "ASCII") {
        return "UTF-8";
    }
    return charset;
}

// Converts text; on a byte sequence that has no form in the target, either gives up or writes
// '?' and steps over one character of the source (skipLength tells how long it is).
template <class SkipLength>
std::optional<std::string> Convert(const char* to, const char* from, std::string_view text, bool replace,
                                   SkipLength skipLength)
{
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string out;
    char buffer[1024];
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (result != static_cast<std::size_t>(-1) || errno == E2BIG) {
            continue;
        }
        if (!replace) {
            ok = false;
            break;
        }
        out += '?';
        std::size_t skip = std::min(inLeft, skipLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
    }
    iconv_close(converter);
    if (!ok) {
        return std::nullopt;
    }
    return out;
}

} // namespace

std::string Cp932ToLocale(std::string_view text)
{
    std::string charset = LocaleCharset();
    auto skip = [](unsigned char byte) -> std::size_t { return dos::IsLeadByte(byte) ? 2 : 1; };
    return Convert(charset.c_str(), "CP932", text, true, skip).value_or(std::string());
}

std::optional<std::string> LocaleToCp932(std::string_view text)
{
    std::string charset = LocaleCharset();
    auto skip = [](unsigned char) -> std::size_t { return 1; };
    return Convert("CP932", charset.c_str(), text, false, skip);
}

} // namespace script
