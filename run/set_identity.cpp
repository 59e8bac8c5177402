/*
 * Draws from the standard library's random device until the number is not 0.
 */
#include "run/set_identity.h"

#include <random>

std::uint32_t NewSetIdentity()
{
    std::random_device device;
    std::uint32_t identity = 0;
    while (identity == 0) {
        identity = static_cast<std::uint32_t>(device());
    }
    return identity;
}
