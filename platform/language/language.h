#pragma once

#include <functional>

// Which language the program speaks to its user: Japanese, as it always has, or English. The choice
// is made once at start from the environment; this module only decides, it translates nothing
// (catalogue.h and user_text.h do).

namespace language {

enum class Language {
    Japanese,
    English,
};

// Reads one environment variable: its value, or null when it is unset.
using EnvironmentLookup = std::function<const char*(const char*)>;

// The language the environment asks for. PARVOLIN_LANGUAGE ("ja" or "en") decides when it is set;
// otherwise the locale does, as gettext reads it: the first of LC_ALL, LC_MESSAGES and LANG that is
// set names the locale, and a locale other than C and POSIX takes the first language of LANGUAGE
// when that is set. Japanese when that language is "ja" (ja, ja_JP, ja_JP.UTF-8...), English
// otherwise, C and POSIX included.
Language LanguageFromEnvironment(const EnvironmentLookup& lookup);

} // namespace language
