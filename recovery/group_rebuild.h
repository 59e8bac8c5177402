#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/dos/file_io.h"

// The rebuild of one group's lost data pieces inside the restore's output, with one drive: the
// output holds the group's good pieces at their offsets; each recovery piece, read from its medium
// while the medium is in the drive, is checked and kept in the range of one lost piece (the longest
// lost ranges take the first recovery pieces); once as many are kept as pieces are lost, Finish
// turns them into the lost pieces in place and checks each against its recorded CRC. At an offset
// beyond a short lost piece's end that piece is known zero padding, so fewer recovery pieces are
// needed there and no range has to hold more than its own length. It reads and writes the output
// stripe by stripe, in memory bounded by the group's width times the stripe; it knows no medium,
// record or prompt.

class GroupRebuild {
public:
    struct Piece {
        std::int64_t offset = 0;
        std::int64_t length = 0;
        std::uint32_t crc = 0;
        bool lost = false;
    };

    enum class Result { Done, ReadFailed, WriteFailed, Damaged, Stopped };

    // The group's data pieces in disk order; the code's R.
    GroupRebuild(int recoveryCount, std::vector<Piece> pieces);

    int Lost() const { return static_cast<int>(lostOrder_.size()); }
    int Kept() const { return static_cast<int>(kept_.size()); }
    bool HoldsRecoveryNumber(int recoveryNumber) const;

    // Reads recovery piece recoveryNumber (1 to R) from piece to its end and keeps it when it is
    // pieceLength bytes long with CRC pieceCrc (Damaged otherwise; nothing is kept then). step is
    // called after every stripe and stops the reading when it gives false.
    Result Keep(dos::HFILE output, dos::HFILE piece, int recoveryNumber, std::int64_t pieceLength,
                std::uint32_t pieceCrc, const std::function<bool()>& step);

    // Once Kept() == Lost(): writes the lost pieces into the output; Damaged when one of them is
    // not its recorded CRC. step is called after every stripe with the bytes of the longest lost
    // piece rebuilt so far and that piece's length, and stops the rebuild when it gives false.
    Result Finish(dos::HFILE output, const std::function<bool(std::int64_t done, std::int64_t whole)>& step);

private:
    int recoveryCount_;
    std::vector<Piece> pieces_;
    // The lost pieces' indexes, longest first: the order the recovery pieces kept fill them.
    std::vector<int> lostOrder_;
    // The recovery numbers kept, in the order they were kept.
    std::vector<int> kept_;
};
