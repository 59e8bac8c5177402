#pragma once

#include <stdint.h>

// The checks every restorer (the desktop restore and both builds of the restore tool) makes of a
// set that knows itself, on the facts of format/varno_record.h: whether a medium is of disk 1's
// set, whether a piece is the one its record describes, and whether the joined file is the whole
// file. Each is a question on numbers the caller has read; what a restorer does on the answer, and
// the texts it shows (format/set_check_texts.h), are its own. Freestanding, as varno_record.h.

namespace varno {

// A medium after disk 1 that is another set's: it carries an identity, and not disk 1's.
constexpr bool IsForeignMedium(uint32_t setIdentity, uint32_t mediumIdentity)
{
    return mediumIdentity != 0 && mediumIdentity != setIdentity;
}

// A piece whose bytes do not give the CRC its record holds; a record without a CRC (0) holds
// nothing to check.
constexpr bool IsPieceDamaged(uint32_t recordedCrc, uint32_t joinedCrc)
{
    return recordedCrc != 0 && recordedCrc != joinedCrc;
}

// The joined file is not the length disk 1's record gives (all 48 bits), in a set with identity.
constexpr bool IsWrongLength(uint32_t setIdentity, uint64_t recordLength, uint64_t joinedLength)
{
    return setIdentity != 0 && joinedLength != recordLength;
}

} // namespace varno
