#pragma once

#include "platform/rc/resource_script.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

// Reads a resource script (code page 932 text) into a ResourceScript: menus, accelerator tables,
// string tables, dialogs with their control statements, the version block and icons. It knows the
// usual statement syntax and the default styles that each control statement gives; it does not
// run a preprocessor (no #include or #define: ids are numbers) and knows no memory options.

namespace rc {

// A fault in the script, with the line it was found on.
class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& message);
    int line() const { return line_; }

private:
    int line_;
};

// Reads the whole script. Files that it names (icons) are found relative to baseDirectory.
// Throws ScriptError for the first fault.
ResourceScript ReadScript(std::string_view text, const std::filesystem::path& baseDirectory);

} // namespace rc
