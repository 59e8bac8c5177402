#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dostool/kvt_core.h"
#include "dostool/native/console.h"
#include "dostool/native/native_system.h"
#include "platform/dos/dos_path.h"

// The native restore tool KVT. Its arguments come in the locale encoding and go to the tool as
// code page 932. Besides the DOS form the tool's rules take ("B:\TEST"), an absolute host path
// of an existing directory is accepted and given to the tool in DOS form through the drive map.

namespace {

bool IsHostDirectory(const std::string& argument)
{
    struct stat status {};
    return !argument.empty() && argument[0] == '/' && stat(argument.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

std::optional<std::string> ToolArgument(const std::string& argument)
{
    if (IsHostDirectory(argument)) {
        if (std::optional<std::string> path = dos::HostPathToDos(argument)) {
            return path;
        }
    }
    return kvt_native::Console::ToCp932(argument);
}

} // namespace

int main(int argc, char** argv)
{
    kvt_native::Console console;
    std::vector<std::string> arguments{"KVT"};
    for (int i = 1; i < argc; ++i) {
        std::optional<std::string> argument = ToolArgument(argv[i]);
        if (!argument) {
            std::fprintf(stderr, "KVT: the argument \"%s\" has no code page 932 form\n", argv[i]);
            return 1;
        }
        arguments.push_back(std::move(*argument));
    }
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    return kvt::RunKvt(kvt_native::NativeSystem(), static_cast<int>(pointers.size()), pointers.data());
}
