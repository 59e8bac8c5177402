#pragma once

#include <string>
#include <string_view>

#include "platform/language/catalogue.h"
#include "platform/language/language.h"

// The one lookup through which every text of the program passes on its way to the user: the
// program's own texts are Japanese (code page 932), and where the user reads English they come out
// of the catalogue. Only the places where texts leave the program call UserText (the window
// system's screen calls, message boxes, the help, the terminal); the program's code keeps writing
// Japanese. Japanese until UseLanguage chooses otherwise, so a part tested alone speaks as before.

namespace language {

// Speaks this language from now on, English texts from the catalogue (null: none, every text
// stays Japanese). The catalogue must outlive its use.
void UseLanguage(Language language, const Catalogue* catalogue);

Language CurrentLanguage();

// The text as the user reads it in the current language.
std::string UserText(std::string_view text);

// The program's catalogue for the given language from the program's directory (a host path): in
// the build tree share/locale/ beside the program, installed ../../share/locale/ (the desktop
// program lives in lib/parvolin/) or ../share/locale/ (kvt lives in bin/). Null for Japanese, or
// when no catalogue is found.
const Catalogue* ProgramCatalogue(Language language, const std::string& hostProgramDirectory);

// Speaks the language that the environment asks for (LanguageFromEnvironment), with the catalogue
// found beside the running executable: what a program does once at start.
void UseLanguageOfEnvironment();

// The catalogue's file name in every locale directory.
inline constexpr const char* kCatalogueFile = "en/LC_MESSAGES/parvolin.mo";

} // namespace language
