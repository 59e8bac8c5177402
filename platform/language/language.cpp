#include "platform/language/language.h"

#include <string_view>

namespace language {

namespace {

std::string_view Value(const EnvironmentLookup& lookup, const char* name)
{
    const char* value = lookup(name);
    return value == nullptr ? std::string_view() : std::string_view(value);
}

// True for "ja" and for a locale or language name that starts with it: "ja_JP.UTF-8", "ja.eucJP".
bool IsJapanese(std::string_view name)
{
    return name.starts_with("ja") && (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

} // namespace

Language LanguageFromEnvironment(const EnvironmentLookup& lookup)
{
    const std::string_view chosen = Value(lookup, "PARVOLIN_LANGUAGE");
    if (chosen == "ja") {
        return Language::Japanese;
    }
    if (chosen == "en") {
        return Language::English;
    }
    std::string_view locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        locale = Value(lookup, name);
        if (!locale.empty()) {
            break;
        }
    }
    // gettext gives no translation at all in the C locale, whatever LANGUAGE says.
    if (locale.empty() || locale == "C" || locale.starts_with("C.") || locale == "POSIX") {
        return Language::English;
    }
    const std::string_view languages = Value(lookup, "LANGUAGE");
    const std::string_view first = languages.substr(0, languages.find(':'));
    return IsJapanese(first.empty() ? locale : first) ? Language::Japanese : Language::English;
}

} // namespace language
