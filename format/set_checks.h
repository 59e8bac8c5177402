#pragma once

#include <stdint.h>

#include "format/varno_record.h"

// The checks every restorer (the desktop restore and both builds of the restore tool) makes of a
// set that knows itself, on the facts of format/varno_record.h: whether a medium is of disk 1's
// set, whether a piece is the one its record describes, and whether the joined file is the whole
// file. Each is a question on numbers the caller has read; what a restorer does on the answer, and
// the texts it shows (format/set_check_texts.h), are its own. Freestanding, as varno_record.h.

namespace varno {

// A medium after disk 1 that is another set's: its identity is not disk 1's. Once disk 1 carries
// an identity, a medium without one is another set's, as one with an identity is in a set whose
// disk 1 has none.
constexpr bool IsForeignMedium(uint32_t setIdentity, uint32_t mediumIdentity)
{
    return mediumIdentity != setIdentity;
}

// A medium the copy never finished (its read-back failed, or the copy stopped on it): its record
// carries an identity but no CRC, 0 without the kZeroCrcMark of a CRC that is 0 indeed. It is not
// part of the set.
constexpr bool IsUnfinishedMedium(uint32_t mediumIdentity, uint32_t recordedCrc, uint16_t fileSizeHigh)
{
    return mediumIdentity != 0 && recordedCrc == 0 && (fileSizeHigh & kZeroCrcMark) == 0;
}

// A piece whose bytes do not give the CRC its record holds; a record without a CRC (0, not marked
// as a CRC of 0) holds nothing to check.
constexpr bool IsPieceDamaged(uint32_t recordedCrc, uint16_t fileSizeHigh, uint32_t joinedCrc)
{
    const bool recorded = recordedCrc != 0 || (fileSizeHigh & kZeroCrcMark) != 0;
    return recorded && recordedCrc != joinedCrc;
}

// The joined file is not the length disk 1's record gives: all 48 bits in a set with identity;
// in a set written without the high bits, whose record holds a length of 4 GiB and more cut to 32
// bits, its low 32 bits.
constexpr bool IsWrongLength(uint32_t setIdentity, uint64_t recordLength, uint64_t joinedLength)
{
    if (setIdentity != 0) {
        return joinedLength != recordLength;
    }
    return static_cast<uint32_t>(joinedLength) != static_cast<uint32_t>(recordLength);
}

// How many more bytes the pieces may add to the output: what disk 1's record length leaves after
// the bytes joined so far. A piece that holds more is cut there and the set has the wrong length,
// so that no medium (or device read as one) makes the output grow past the file.
constexpr uint64_t BytesLeftToJoin(uint64_t recordLength, uint64_t joinedLength)
{
    return joinedLength < recordLength ? recordLength - joinedLength : 0;
}

} // namespace varno
