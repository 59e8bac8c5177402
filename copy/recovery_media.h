#pragma once

#include <cstdint>

#include "platform/dos/file_io.h"
#include "recovery/recovery_stripes.h"

// What the copy needs around a recovery medium beyond what a data medium needs: the source read
// again at any offset for the recovery pieces, the refusal of a recovery medium this run has
// finished already, of a medium that holds a data medium's record, and of a medium without room
// for the recovery piece and its record. The pieces' computation itself is RecoveryStripes'.

// The source file through the platform's file services, read at an offset for each stripe.
class SourceThroughHandle : public recovery::SourceReader {
public:
    explicit SourceThroughHandle(dos::HFILE file) : file_(file) {}
    bool ReadAt(std::uint64_t offset, unsigned char* into, std::int64_t length) override;

private:
    dos::HFILE file_;
};

// True, after a message naming it, when the drive holds a recovery medium of the set with this
// identity that this run has finished already: one that comes before the medium at sequence (see
// recovery::RecoveryMediumSequence) among a set of dataMedia data media with recoveryCount
// recovery media a group.
bool RefuseOwnRecoveryMedium(char drive, std::uint32_t identity, int sequence, int dataMedia, int recoveryCount);

// True, after a message, when the drive's root holds VARNO.$$$ (left by a copy without clearing):
// a medium with a data medium's record is read as one and cannot be a recovery medium.
bool RefuseDataRecordOnMedium(char drive);

// Tells that the medium in the drive cannot hold the recovery data, naming the bytes it needs.
void TellMediumWithoutRoom(char drive, std::uint64_t needed);

// True, after a message naming the bytes it needs, when the drive has no room for a recovery piece
// of pieceBytes and a record of recordBytes, counted in the medium's clusters.
bool RefuseMediumWithoutRoom(char drive, std::uint64_t pieceBytes, int recordBytes);
