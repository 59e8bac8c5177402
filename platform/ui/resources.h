#pragma once

#include <string_view>

#include "platform/ui/resource_types.h"

// Lookups of one resource by id in a resource set. Each returns null (or an empty text) when the
// set holds no such resource. Dialogs, menus and strings come in the user's language (language::
// CurrentLanguage) where the set has it, and otherwise in the first language the set gives them.

namespace ui {

// Ids of the framework's own resources.
inline constexpr int AFX_IDS_APP_TITLE = 57344;

const DialogTemplate* FindDialogTemplate(const ResourceSet& resources, int id);
const MenuTemplate* FindMenu(const ResourceSet& resources, int id);
const AcceleratorTable* FindAccelerators(const ResourceSet& resources, int id);
const IconResource* FindIcon(const ResourceSet& resources, int id);
std::string_view LoadString(const ResourceSet& resources, int id);

} // namespace ui
