#pragma once

#include "platform/rc/resource_script.h"

#include <string>
#include <string_view>

// Writes a read resource script as C++ source: constant tables of the ui resource types and one
// function, named by functionName ("ns::Name" or "Name"), that returns the script's
// ui::ResourceSet. Texts are written as byte escapes, so the tables hold the script's code page
// 932 bytes whatever character set the C++ compiler converts literals to. It checks nothing: the
// script is taken as the reader left it.

namespace rc {

std::string WriteTables(const ResourceScript& script, std::string_view functionName, std::string_view scriptName);

} // namespace rc
