/*
 * Restores the lost data pieces of a group inside the output file, using the space of the lost
 * pieces themselves to hold recovery pieces meanwhile. The constructor ranks the lost pieces by
 * length, Keep copies one recovery piece into the next ranked range, and Finish overwrites those
 * ranges with rebuilt data, stripe by stripe. Keep therefore has to succeed once for each lost
 * piece before Finish runs. Entry s of kept_ names the recovery piece stored in the range of
 * lostOrder_[s].
 */
#include "recovery/group_rebuild.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "format/piece_crc.h"
#include "recovery/erasure_code.h"

namespace {

constexpr std::int64_t kStripe = 64 * 1024;

bool ReadAt(dos::HFILE file, std::int64_t offset, unsigned char* buffer, std::int64_t count)
{
    return dos::_llseek(file, offset, dos::FILE_BEGIN) == offset && dos::_lread(file, buffer, count) == count;
}

bool WriteAt(dos::HFILE file, std::int64_t offset, const unsigned char* buffer, std::int64_t count)
{
    return dos::_llseek(file, offset, dos::FILE_BEGIN) == offset && dos::_lwrite(file, buffer, count) == count;
}

} // namespace

GroupRebuild::GroupRebuild(int recoveryCount, std::vector<Piece> pieces)
    : recoveryCount_(recoveryCount), pieces_(std::move(pieces))
{
    for (int i = 0; i < static_cast<int>(pieces_.size()); ++i) {
        if (pieces_[static_cast<std::size_t>(i)].lost) {
            lostOrder_.push_back(i);
        }
    }
    // Longest first: as the rebuild passes the end of shorter lost pieces it needs fewer recovery
    // pieces, and those it still needs are the ones kept in the longer ranges.
    std::stable_sort(lostOrder_.begin(), lostOrder_.end(), [this](int a, int b) {
        return pieces_[static_cast<std::size_t>(a)].length > pieces_[static_cast<std::size_t>(b)].length;
    });
}

// Keep does not check for repeats; the same number kept twice would make ErasureRebuild::For
// refuse the set when both are in use.
bool GroupRebuild::HoldsRecoveryNumber(int recoveryNumber) const
{
    return std::find(kept_.begin(), kept_.end(), recoveryNumber) != kept_.end();
}

GroupRebuild::Result GroupRebuild::Keep(dos::HFILE output, dos::HFILE piece, int recoveryNumber,
                                        std::int64_t pieceLength, std::uint32_t pieceCrc,
                                        const std::function<bool()>& step)
{
    // The count of kept pieces picks the range, so there must be a lost piece still without one. A
    // failed or stopped attempt leaves the count as it was, and the next attempt writes over the
    // same range.
    const Piece& range = pieces_[static_cast<std::size_t>(lostOrder_[kept_.size()])];
    std::vector<unsigned char> buffer(static_cast<std::size_t>(kStripe));
    std::uint32_t crc = 0;
    std::int64_t done = 0;
    for (;;) {
        const std::int64_t read = dos::_lread(piece, buffer.data(), kStripe);
        if (read < 0) {
            return Result::ReadFailed;
        }
        crc = UpdatePieceCrc(crc, buffer.data(), read);
        // Only the bytes the lost range has room for are needed: beyond them the range's piece is
        // zero padding.
        const std::int64_t useful = std::clamp<std::int64_t>(range.length - done, 0, read);
        // For a range of 100000 bytes the first full read stores 65536, the second 34464 and later
        // ones nothing.
        if (useful > 0 && !WriteAt(output, range.offset + done, buffer.data(), useful)) {
            return Result::WriteFailed;
        }
        done += read;
        // A short read marks the end of the piece; a length that is an exact multiple of the
        // stripe ends with a read of 0.
        if (read < kStripe) {
            break;
        }
        if (!step()) {
            return Result::Stopped;
        }
    }
    if (done != pieceLength || crc != pieceCrc) {
        return Result::Damaged;
    }
    kept_.push_back(recoveryNumber);
    return Result::Done;
}

GroupRebuild::Result GroupRebuild::Finish(dos::HFILE output,
                                          const std::function<bool(std::int64_t done, std::int64_t whole)>& step)
{
    const int k = static_cast<int>(pieces_.size());
    const auto lostCount = static_cast<std::size_t>(Lost());
    std::vector<std::vector<unsigned char>> data(static_cast<std::size_t>(k), std::vector<unsigned char>(kStripe));
    std::vector<std::vector<unsigned char>> kept(lostCount, std::vector<unsigned char>(kStripe));
    // ErasureRebuild writes into buffers apart from the ones it reads.
    std::vector<std::vector<unsigned char>> rebuilt(lostCount, std::vector<unsigned char>(kStripe));
    std::vector<std::uint32_t> crcs(lostCount);
    // One rebuild for each number of lost pieces still inside their length.
    std::map<std::size_t, ErasureRebuild> rebuilds;
    const std::int64_t end = lostCount == 0 ? 0 : pieces_[static_cast<std::size_t>(lostOrder_[0])].length;
    std::int64_t x = 0;
    while (x < end) {
        // The lost pieces longer than x are the first `active` of lostOrder_; the stripe stops
        // where the shortest of them ends.
        std::size_t active = 0;
        // Lost lengths of 100000 and 70000 give stripes ending at 65536, 70000 and 100000, with
        // two, two and one active pieces.
        std::int64_t stop = x + kStripe;
        while (active < lostCount && pieces_[static_cast<std::size_t>(lostOrder_[active])].length > x) {
            stop = std::min(stop, pieces_[static_cast<std::size_t>(lostOrder_[active])].length);
            ++active;
        }
        const std::int64_t count = stop - x;
        std::vector<int> present;
        std::vector<const unsigned char*> presentBytes;
        for (int i = 0; i < k; ++i) {
            const Piece& piece = pieces_[static_cast<std::size_t>(i)];
            const auto position = std::find(lostOrder_.begin(), lostOrder_.begin() + static_cast<long>(active), i);
            if (position != lostOrder_.begin() + static_cast<long>(active)) {
                continue;
            }
            unsigned char* bytes = data[static_cast<std::size_t>(i)].data();
            // A lost piece that gets here has already ended, so its bytes are known zeros and it
            // stands in as a present shard. That keeps present at exactly k entries: k - active
            // data shards and active recovery shards.
            const std::int64_t have = piece.lost ? 0 : std::clamp<std::int64_t>(piece.length - x, 0, count);
            if (have > 0 && !ReadAt(output, piece.offset + x, bytes, have)) {
                return Result::ReadFailed;
            }
            std::memset(bytes + have, 0, static_cast<std::size_t>(count - have));
            present.push_back(i);
            presentBytes.push_back(bytes);
        }
        // The kept recovery pieces sit in the ranges of the lost pieces in lostOrder_, in the order
        // kept; the rebuilt bytes go back to the same ranges, so they are all read first.
        std::vector<unsigned char*> rebuiltBytes;
        std::vector<int> lostInOrder;
        for (std::size_t s = 0; s < active; ++s) {
            const Piece& range = pieces_[static_cast<std::size_t>(lostOrder_[s])];
            if (!ReadAt(output, range.offset + x, kept[s].data(), count)) {
                return Result::ReadFailed;
            }
            // With k = 5, recovery number 2 is shard 6.
            present.push_back(k + kept_[s] - 1);
            presentBytes.push_back(kept[s].data());
            lostInOrder.push_back(lostOrder_[s]);
            rebuiltBytes.push_back(rebuilt[s].data());
        }
        // The count alone can be the key, because it fixes which data shards are missing and which
        // kept pieces replace them.
        auto found = rebuilds.find(active);
        if (found == rebuilds.end()) {
            std::optional<ErasureRebuild> rebuild = ErasureRebuild::For(k, recoveryCount_, present, lostInOrder);
            if (!rebuild) {
                return Result::Damaged;
            }
            found = rebuilds.emplace(active, std::move(*rebuild)).first;
        }
        found->second.Rebuild(static_cast<int>(count), presentBytes, rebuiltBytes);
        for (std::size_t s = 0; s < active; ++s) {
            const Piece& range = pieces_[static_cast<std::size_t>(lostOrder_[s])];
            // Replaces the recovery bytes of this stripe, so the stripe can't be computed a second
            // time from the output.
            if (!WriteAt(output, range.offset + x, rebuilt[s].data(), count)) {
                return Result::WriteFailed;
            }
            crcs[s] = UpdatePieceCrc(crcs[s], rebuilt[s].data(), count);
        }
        x = stop;
        // Asked after the last stripe too: a false answer then gives Stopped before the checksums
        // are compared.
        if (!step(x, end)) {
            return Result::Stopped;
        }
    }
    // The rebuilt bytes are already in the output by now; Damaged reports a mismatch but does not
    // undo them.
    for (std::size_t s = 0; s < lostCount; ++s) {
        if (crcs[s] != pieces_[static_cast<std::size_t>(lostOrder_[s])].crc) {
            return Result::Damaged;
        }
    }
    return Result::Done;
}
