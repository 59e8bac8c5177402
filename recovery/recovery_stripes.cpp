#include "recovery/recovery_stripes.h"

#include <algorithm>
#include <cstring>

#include "format/recovery_record.h"

namespace recovery {

RecoveryStripes::RecoveryStripes(const SetFacts& facts, int group, int lastNumber, int stripeBytes)
    : stripeBytes_(stripeBytes),
      encoder_(GroupDataCount(group, static_cast<int>(facts.pieces.size()), facts.recoveryCount), lastNumber),
      pieceLength_(RecoveryPieceLength(facts, group))
{
    const int dataCount = GroupDataCount(group, static_cast<int>(facts.pieces.size()), facts.recoveryCount);
    const int firstDisk = GroupFirstDisk(group, facts.recoveryCount);
    std::uint64_t offset = GroupFileOffset(facts, group);
    for (int i = 0; i < dataCount; ++i) {
        const std::uint64_t length = facts.pieces[static_cast<std::size_t>(firstDisk - 1 + i)].length;
        pieces_.push_back({offset, length});
        offset += length;
    }
    const auto stripe = static_cast<std::size_t>(stripeBytes);
    data_.resize(stripe * pieces_.size());
    recovery_.resize(stripe * static_cast<std::size_t>(lastNumber));
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        dataStripes_.push_back(data_.data() + i * stripe);
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(lastNumber); ++i) {
        recoveryStripes_.push_back(recovery_.data() + i * stripe);
    }
}

int RecoveryStripes::Next(SourceReader& source)
{
    const auto length = static_cast<int>(std::min<std::uint64_t>(stripeBytes_, pieceLength_ - computed_));
    if (length == 0) {
        return 0;
    }
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        const Piece& piece = pieces_[i];
        const std::uint64_t left = piece.length > computed_ ? piece.length - computed_ : 0;
        const auto held = static_cast<int>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(length)));
        unsigned char* stripe = data_.data() + i * static_cast<std::size_t>(stripeBytes_);
        if (held > 0 && !source.ReadAt(piece.fileOffset + computed_, stripe, held)) {
            return -1;
        }
        // A shorter piece counts as zero-padded to the group's longest.
        std::memset(stripe + held, 0, static_cast<std::size_t>(length - held));
    }
    encoder_.Encode(length, dataStripes_, recoveryStripes_);
    computed_ += static_cast<std::uint64_t>(length);
    return length;
}

const unsigned char* RecoveryStripes::Stripe(int number) const
{
    return recoveryStripes_[static_cast<std::size_t>(number - 1)];
}

} // namespace recovery
