#include "recovery/recovery_stripes.h"

#include <algorithm>
#include <cstring>

#include <isa-l/erasure_code.h>

#include "format/recovery_record.h"

namespace recovery {

RecoveryStripes::RecoveryStripes(const SetFacts& facts, int group, int firstNumber, int lastNumber, int stripeBytes)
    : stripeBytes_(stripeBytes), firstNumber_(firstNumber), pieceLength_(RecoveryPieceLength(facts, group))
{
    const int dataCount = GroupDataCount(group, static_cast<int>(facts.pieces.size()), facts.recoveryCount);
    const int rows = lastNumber - firstNumber + 1;
    // Recovery medium r is row k + r - 1 of the Cauchy matrix of k + r rows or more: a row does not
    // depend on how many follow it, so only the rows of the media asked for are computed.
    std::vector<unsigned char> matrix(static_cast<std::size_t>((dataCount + lastNumber) * dataCount));
    gf_gen_cauchy1_matrix(matrix.data(), dataCount + lastNumber, dataCount);
    tables_.resize(static_cast<std::size_t>(32 * dataCount * rows));
    ec_init_tables(dataCount, rows, matrix.data() + (dataCount + firstNumber - 1) * dataCount, tables_.data());
    const int firstDisk = GroupFirstDisk(group, facts.recoveryCount);
    std::uint64_t offset = GroupFileOffset(facts, group);
    for (int i = 0; i < dataCount; ++i) {
        const std::uint64_t length = facts.pieces[static_cast<std::size_t>(firstDisk - 1 + i)].length;
        pieces_.push_back({offset, length});
        offset += length;
    }
    const auto stripe = static_cast<std::size_t>(stripeBytes);
    data_.resize(stripe);
    recovery_.resize(stripe * static_cast<std::size_t>(rows));
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i) {
        recoveryStripes_.push_back(recovery_.data() + i * stripe);
    }
}

int RecoveryStripes::Next(SourceReader& source)
{
    const auto length = static_cast<int>(std::min<std::uint64_t>(stripeBytes_, pieceLength_ - computed_));
    if (length == 0) {
        return 0;
    }
    for (unsigned char* stripe : recoveryStripes_) {
        std::memset(stripe, 0, static_cast<std::size_t>(length));
    }
    // Each data piece's stripe is added to the recovery stripes in turn, rather than all of them
    // encoded at once: with a wide group, a dot product over every piece's stripe reads hundreds of
    // streams and tables that fit no cache, and runs several times slower than these additions,
    // whose recovery stripes stay in the cache. A piece that ends within the stripe adds only what
    // it holds: it counts as zero-padded to the group's longest, and zeros add nothing.
    const int dataCount = static_cast<int>(pieces_.size());
    const int rows = static_cast<int>(recoveryStripes_.size());
    for (int i = 0; i < dataCount; ++i) {
        const Piece& piece = pieces_[static_cast<std::size_t>(i)];
        const std::uint64_t left = piece.length > computed_ ? piece.length - computed_ : 0;
        const auto held = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(length)));
        if (held == 0) {
            continue;
        }
        if (!source.ReadAt(piece.fileOffset + computed_, data_.data(), held)) {
            return -1;
        }
        ec_encode_data_update(held, dataCount, rows, i, tables_.data(), data_.data(), recoveryStripes_.data());
    }
    computed_ += static_cast<std::uint64_t>(length);
    return length;
}

const unsigned char* RecoveryStripes::Stripe(int number) const
{
    return recoveryStripes_[static_cast<std::size_t>(number - firstNumber_)];
}

} // namespace recovery
