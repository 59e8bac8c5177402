#include "platform/dos/code_page.h"

#include <cerrno>
#include <iconv.h>

#include "platform/dos/sjis.h"

namespace dos {
namespace {

// One iconv descriptor per direction, opened on first use and kept for the life of the process.
class Converter {
public:
    Converter(const char* to, const char* from) : descriptor_(iconv_open(to, from)) {}
    ~Converter()
    {
        if (descriptor_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(descriptor_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    std::optional<std::string> Convert(std::string_view text) const
    {
        if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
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
            if (errno != E2BIG) {
                return std::nullopt;
            }
            out.resize(out.size() * 2);
        }
        out.resize(written);
        return out;
    }

private:
    iconv_t descriptor_;
};

} // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view text)
{
    static const Converter converter("UTF-8", "CP932");
    return converter.Convert(text);
}

std::optional<std::string> Utf8ToCp932(std::string_view text)
{
    static const Converter converter("CP932", "UTF-8");
    return converter.Convert(text);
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
