#include "platform/ui/resources.h"

#include <algorithm>

namespace ui {

namespace {

template <class T> const T* FindById(std::span<const T> items, int id)
{
    auto found = std::ranges::find(items, id, &T::id);
    return found == items.end() ? nullptr : &*found;
}

} // namespace

const DialogTemplate* FindDialogTemplate(const ResourceSet& resources, int id)
{
    return FindById(resources.dialogs, id);
}

const MenuTemplate* FindMenu(const ResourceSet& resources, int id)
{
    return FindById(resources.menus, id);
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
    const StringEntry* entry = FindById(resources.strings, id);
    return entry == nullptr ? std::string_view() : entry->text;
}

} // namespace ui
