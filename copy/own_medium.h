#pragma once

#include <cstdint>

// The copy's refusal of a medium it has finished already in this run: such a medium must not be
// cleared or written again. A medium left unfinished (one whose read-back failed, say) is not
// refused: it is written again.

// True, after a message saying which disk of this set it is, when the drive holds a finished medium
// of the set with this identity (a number below diskNumber, its piece's CRC recorded).
bool RefuseOwnMedium(char drive, std::uint32_t identity, int diskNumber);
