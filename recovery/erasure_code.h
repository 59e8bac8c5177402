#pragma once

#include <optional>
#include <span>
#include <vector>

// The recovery media's Reed-Solomon code over GF(2^8), done by ISA-L: the encoder that turns one
// stripe of a group's data pieces into the same stripe of its recovery pieces, and the rebuild
// that turns any k pieces of a group back into its lost data pieces. Pieces are counted from 0:
// data piece i of the group is shard i, recovery medium r (1 to R) is shard k + r - 1. Neither
// class reads or writes a file, pads a piece or knows a record: the caller hands stripes of equal
// length, zero-padded where a piece is shorter.

class ErasureEncoder {
public:
    ErasureEncoder(int dataCount, int recoveryCount);

    // Computes `length` bytes of every recovery piece from `length` bytes of every data piece.
    void Encode(int length, std::span<const unsigned char* const> data, std::span<unsigned char* const> recovery) const;

private:
    int dataCount_;
    int recoveryCount_;
    std::vector<unsigned char> tables_;
};

class ErasureRebuild {
public:
    // The rebuild of the data shards `lost` from the shards `present` (exactly dataCount of them,
    // in the order Rebuild takes their bytes); nothing when the counts do not fit or a shard is out
    // of range or named twice.
    static std::optional<ErasureRebuild> For(int dataCount, int recoveryCount, std::span<const int> present,
                                             std::span<const int> lost);

    // Computes `length` bytes of each lost data piece, in the order of `lost`.
    void Rebuild(int length, std::span<const unsigned char* const> present, std::span<unsigned char* const> lost) const;

private:
    ErasureRebuild(int dataCount, int lostCount, std::vector<unsigned char> tables);

    int dataCount_;
    int lostCount_;
    std::vector<unsigned char> tables_;
};
