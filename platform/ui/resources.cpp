/*
 * Looks resources up by a linear search of a set's tables. Dialogs, menus and strings can occur
 * once per language and go through FindInLanguage; accelerators and icons carry no language and go
 * through FindById. The results point into the set's own tables, so callers free nothing.
 */
#include "platform/ui/resources.h"

#include <algorithm>

#include "platform/language/user_text.h"

namespace ui {

namespace {

std::uint16_t UserLanguage()
{
    // Every language other than English counts as Japanese here, so a neutral entry is never the
    // wanted one and is reached only by the fallback in FindInLanguage.
    return language::CurrentLanguage() == language::Language::English ? kLanguageEnglish : kLanguageJapanese;
}

// The resource with this id in the user's language, else the first one with it.
template <class T> const T* FindInLanguage(std::span<const T> items, int id)
{
    const std::uint16_t wanted = UserLanguage();
    auto found = std::ranges::find_if(items, [&](const T& item) { return item.id == id && item.language == wanted; });
    if (found == items.end()) {
        // If id 5 exists only in Japanese and the user reads English, the first search fails and
        // this one returns the Japanese entry.
        found = std::ranges::find(items, id, &T::id);
    }
    return found == items.end() ? nullptr : &*found;
}

template <class T> const T* FindById(std::span<const T> items, int id)
{
    auto found = std::ranges::find(items, id, &T::id);
    return found == items.end() ? nullptr : &*found;
}

} // namespace

const DialogTemplate* FindDialogTemplate(const ResourceSet& resources, int id)
{
    return FindInLanguage(resources.dialogs, id);
}

const MenuTemplate* FindMenu(const ResourceSet& resources, int id)
{
    return FindInLanguage(resources.menus, id);
}

const AcceleratorTable* FindAccelerators(const ResourceSet& resources, int id)
{
    return FindById(resources.accelerators, id);
}

const IconResource* FindIcon(const ResourceSet& resources, int id)
{
    return FindById(resources.icons, id);
}

std::string_view LoadString(const ResourceSet& resources, int id)
{
    const StringEntry* entry = FindInLanguage(resources.strings, id);
    // An entry whose text is empty gives the same result as an id that is not there.
    return entry == nullptr ? std::string_view() : entry->text;
}

} // namespace ui
