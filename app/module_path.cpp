#include "app/module_path.h"

#include <filesystem>
#include <system_error>

#include "platform/dos/dos_path.h"

std::optional<std::string> RunningModulePath()
{
    std::error_code error;
    std::filesystem::path host = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return std::nullopt;
    }
    return dos::HostPathToDos(host.string());
}
