#pragma once

#include <cstdint>
#include <vector>

#include "recovery/erasure_code.h"
#include "recovery/recovery_writer.h"

// The recovery pieces of one group, computed from the source file stripe by stripe: each step reads
// the same stripe (64 KiB unless told) of every data piece of the group, zero-padding a piece that
// ends before it, and encodes that stripe of recovery media 1 to lastNumber. Memory is the group's
// width times the stripe, whatever the pieces' length. It neither writes a piece nor keeps one:
// the caller takes each stripe before the next step.

namespace recovery {

// Reads bytes of the split file; the copy's reads the source through the platform's file services.
class SourceReader {
public:
    // Reads exactly length bytes from the file's offset into `into`; false when it cannot.
    virtual bool ReadAt(std::uint64_t offset, unsigned char* into, std::int64_t length) = 0;

protected:
    ~SourceReader() = default;
};

class RecoveryStripes {
public:
    static constexpr int kStripeBytes = 64 * 1024;

    RecoveryStripes(const SetFacts& facts, int group, int lastNumber, int stripeBytes = kStripeBytes);

    // The length of each recovery piece, and how much of it the steps so far have computed.
    std::uint64_t PieceLength() const { return pieceLength_; }
    std::uint64_t Computed() const { return computed_; }
    bool Finished() const { return computed_ == pieceLength_; }

    // Computes the next stripe: its length (0 once finished), or -1 when the source fails a read.
    int Next(SourceReader& source);

    // The last stripe computed of recovery medium number (1 to lastNumber).
    const unsigned char* Stripe(int number) const;

private:
    struct Piece {
        std::uint64_t fileOffset;
        std::uint64_t length;
    };

    int stripeBytes_;
    ErasureEncoder encoder_;
    std::vector<Piece> pieces_;
    std::uint64_t pieceLength_ = 0;
    std::uint64_t computed_ = 0;
    // One stripe of every data piece, then one of every recovery piece.
    std::vector<unsigned char> data_;
    std::vector<unsigned char> recovery_;
    std::vector<const unsigned char*> dataStripes_;
    std::vector<unsigned char*> recoveryStripes_;
};

} // namespace recovery
