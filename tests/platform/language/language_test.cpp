// The language the environment chooses: the override, then the locale as gettext reads it.

#include "platform/language/language.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using language::Language;

// One environment and the language it must give. A variable absent from the map is unset, which is
// not the same as one present with an empty value.
struct Row {
    std::map<std::string, std::string> environment;
    Language expected;
};

// Runs the choice on made-up environments handed in as a look-up function, so neither the real
// environment nor the order of rows affects the result.
TEST(Language, TheOverrideThenTheLocaleAsGettextReadsIt)
{
    // The language code has to match as a whole: "ja" and "ja_JP.UTF-8" are Japanese, but "jam_JM"
    // is not. An empty variable counts as unset, so an empty LC_ALL passes the choice on to
    // LC_MESSAGES.
    const Row rows[] = {
        {{}, Language::English},
        {{{"LANG", "C"}}, Language::English},
        {{{"LANG", "POSIX"}}, Language::English},
        {{{"LANG", "C.UTF-8"}}, Language::English},
        {{{"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"LANG", "ja"}}, Language::Japanese},
        {{{"LANG", "jam_JM"}}, Language::English},
        {{{"LANG", "en_US.UTF-8"}}, Language::English},
        {{{"LANG", "de_DE.UTF-8"}}, Language::English},
        // LC_ALL before LC_MESSAGES before LANG.
        {{{"LC_ALL", "ja_JP.eucJP"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LC_MESSAGES", "en_US.UTF-8"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LC_ALL", ""}, {"LC_MESSAGES", "ja_JP.UTF-8"}}, Language::Japanese},
        // LANGUAGE's first language wins over the locale, except in the C locale.
        {{{"LANGUAGE", "ja:en"}, {"LANG", "en_US.UTF-8"}}, Language::Japanese},
        {{{"LANGUAGE", "en:ja"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"LANGUAGE", "ja"}, {"LANG", "C"}}, Language::English},
        // PARVOLIN_LANGUAGE decides; another value leaves it to the locale.
        {{{"PARVOLIN_LANGUAGE", "ja"}, {"LANG", "C"}}, Language::Japanese},
        {{{"PARVOLIN_LANGUAGE", "en"}, {"LANG", "ja_JP.UTF-8"}}, Language::English},
        {{{"PARVOLIN_LANGUAGE", ""}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
        {{{"PARVOLIN_LANGUAGE", "fr"}, {"LANG", "ja_JP.UTF-8"}}, Language::Japanese},
    };
    for (const Row& row : rows) {
        std::string described;
        for (const auto& [name, value] : row.environment) {
            described += name + "=" + value + " ";
        }
        SCOPED_TRACE(described);
        // Answers like getenv, with null for an unset variable. The pointer refers to the row's
        // own string and stays valid because the row outlives the call.
        const auto lookup = [&row](const char* name) -> const char* {
            const auto found = row.environment.find(name);
            return found == row.environment.end() ? nullptr : found->second.c_str();
        };
        EXPECT_EQ(language::LanguageFromEnvironment(lookup), row.expected);
    }
}

} // namespace
