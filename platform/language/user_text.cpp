/*
 * Two variables hold the language in force and its catalogue; UseLanguage sets them together and
 * UserText reads them for each text. UseLanguageOfEnvironment fills them at start: the environment
 * gives the language, the link to the running executable gives a directory, and ProgramCatalogue
 * tries the locale directories around it. No lock guards them, so the choice has to come before
 * other threads ask for texts.
 */
#include "platform/language/user_text.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace language {

namespace {

Language current = Language::Japanese;
const Catalogue* currentCatalogue = nullptr;

} // namespace

void UseLanguage(Language language, const Catalogue* catalogue)
{
    current = language;
    currentCatalogue = language == Language::English ? catalogue : nullptr;
}

Language CurrentLanguage()
{
    return current;
}

std::string UserText(std::string_view text)
{
    return currentCatalogue == nullptr ? std::string(text) : currentCatalogue->Translate(text);
}

const Catalogue* ProgramCatalogue(Language language, const std::string& hostProgramDirectory)
{
    if (language == Language::Japanese) {
        return nullptr;
    }
    // Loaded once for the run; the program asks for it at start only.
    static std::optional<Catalogue> loaded;
    // The path is joined as plain text: from /usr/lib/parvolin the second try is
    // /usr/lib/parvolin/../../share/locale/, which leads to /usr/share/locale/.
    for (const char* localeDirectory : {"/share/locale/", "/../../share/locale/", "/../share/locale/"}) {
        loaded = Catalogue::Load(hostProgramDirectory + localeDirectory + kCatalogueFile);
        if (loaded) {
            return &*loaded;
        }
    }
    return nullptr;
}

void UseLanguageOfEnvironment()
{
    const Language chosen = LanguageFromEnvironment(std::getenv);
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    UseLanguage(chosen, ProgramCatalogue(chosen, program.parent_path().string()));
}

} // namespace language
