#pragma once

#include <optional>
#include <string>

// The running executable's full path in DOS form, through the drive whose root holds it; nothing
// when no drive does or a name on the way has no code page 932 form.
std::optional<std::string> RunningModulePath();
