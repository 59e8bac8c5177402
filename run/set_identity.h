#pragma once

#include <cstdint>

// A set's identity, the number every record of one set carries (see format/varno_record.h) so that
// a medium of another set is told apart. Only its making is here; the checks are format/set_checks.h.

// A new set's identity: random, never 0 (0 means a set without identity).
std::uint32_t NewSetIdentity();
