#pragma once

#include <cstdint>
#include <vector>

#include "recovery/recovery_writer.h"

// The recovery pieces of one group, computed from the source file stripe by stripe: each step reads
// the same stripe (64 KiB unless told) of every data piece of the group in turn, a piece that ends
// before it counting as zero-padded, and adds it to that stripe of recovery media firstNumber to
// lastNumber (the rows of the code of format/recovery_record.h, from ISA-L as
// recovery/erasure_code.h takes them, so that a medium can be computed alone). Memory is one
// stripe of a data piece and one of each recovery medium computed, whatever the group's width or
// the pieces' length. It neither writes a piece nor keeps one: the caller takes each stripe before
// the next step.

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

    RecoveryStripes(const SetFacts& facts, int group, int firstNumber, int lastNumber, int stripeBytes = kStripeBytes);

    // The length of each recovery piece, and how much of it the steps so far have computed.
    std::uint64_t PieceLength() const { return pieceLength_; }
    std::uint64_t Computed() const { return computed_; }
    bool Finished() const { return computed_ == pieceLength_; }

    // Computes the next stripe: its length (0 once finished), or -1 when the source fails a read.
    int Next(SourceReader& source);

    // The last stripe computed of recovery medium number (firstNumber to lastNumber).
    const unsigned char* Stripe(int number) const;

private:
    struct Piece {
        std::uint64_t fileOffset;
        std::uint64_t length;
    };

    int stripeBytes_;
    int firstNumber_;
    // ISA-L's tables of the rows computed.
    std::vector<unsigned char> tables_;
    std::vector<Piece> pieces_;
    std::uint64_t pieceLength_ = 0;
    std::uint64_t computed_ = 0;
    // The stripe of the data piece being added, and that of every recovery piece computed.
    std::vector<unsigned char> data_;
    std::vector<unsigned char> recovery_;
    std::vector<unsigned char*> recoveryStripes_;
};

} // namespace recovery
