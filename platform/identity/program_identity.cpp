/*
 * Holds the process's one identity in a static that starts empty; a read before it is set prints a
 * message and aborts.
 */
#include "platform/identity/program_identity.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace platform {
namespace {

std::optional<ProgramIdentity>& Given()
{
    static std::optional<ProgramIdentity> identity;
    return identity;
}

} // namespace

void SetProgramIdentity(ProgramIdentity identity)
{
    Given() = std::move(identity);
}

const ProgramIdentity& Identity()
{
    if (!Given()) {
        std::fputs("the program gave the platform no identity before using its services\n", stderr);
        std::abort();
    }
    return *Given();
}

std::string EnvironmentVariable(std::string_view suffix)
{
    std::string variable;
    for (const char c : Identity().name) {
        // toupper is undefined for a negative char, so the byte goes through unsigned char first.
        variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return variable + "_" + std::string(suffix);
}

} // namespace platform
