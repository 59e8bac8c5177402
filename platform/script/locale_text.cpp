/*
 * Hands both conversions on to the code page functions of the dos namespace unchanged.
 */
#include "platform/script/locale_text.h"

#include "platform/dos/code_page.h"

namespace script {

std::string Cp932ToLocale(std::string_view text)
{
    return dos::Cp932ToLocale(text);
}

std::optional<std::string> LocaleToCp932(std::string_view text)
{
    return dos::LocaleToCp932(text);
}

} // namespace script
