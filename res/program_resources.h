#pragma once

#include "platform/ui/resource_types.h"

// The program's resources, compiled at build time from res/parvolin.rc: the menu, the shortcut
// keys, the string table, the dialog templates, the version block and the icon. Texts are code
// page 932 bytes.

namespace res {

const ui::ResourceSet& ProgramResources();

} // namespace res
