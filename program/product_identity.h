#pragma once

#include <string>

#include "platform/identity/program_identity.h"

// The product's names on the host, which the desktop program and the native restore tool give the
// platform first thing: they share every name but the executable's, so that their drive map, data
// and locks are one.
inline platform::ProgramIdentity ProductIdentity(std::string executable)
{
    return {"parvolin", "Parvolin", PARVOLIN_APP_ID, std::move(executable)};
}
