/*
 * Computes recovery pieces from data pieces, and lost data pieces from the surviving ones, as
 * products of coefficient rows with the piece bytes. Both classes do the matrix work once, when
 * they are made, and keep only the expanded tables, so Encode and Rebuild can run for stripe after
 * stripe with the same ISA-L call. Both start from the same matrix, which is what makes a rebuild
 * match what was encoded: the data and recovery counts must be the same on both sides.
 */
#include "recovery/erasure_code.h"

#include <isa-l/erasure_code.h>

#include <cassert>

namespace {

// ISA-L's encode matrix of a group: the identity above the Cauchy rows of the recovery media.
std::vector<unsigned char> EncodeMatrix(int dataCount, int recoveryCount)
{
    // One row for each shard and one column for each data piece: 3 data and 2 recovery pieces give
    // 5 rows of 3, 15 bytes.
    std::vector<unsigned char> matrix(static_cast<std::size_t>((dataCount + recoveryCount) * dataCount));
    gf_gen_cauchy1_matrix(matrix.data(), dataCount + recoveryCount, dataCount);
    return matrix;
}

// ISA-L takes its buffers as an array of writable pointers even where it neither writes the array
// nor the bytes.
template <typename Pointer> unsigned char** Buffers(std::span<Pointer const> buffers)
{
    return const_cast<unsigned char**>(buffers.data());
}

} // namespace

ErasureEncoder::ErasureEncoder(int dataCount, int recoveryCount)
    : dataCount_(dataCount), recoveryCount_(recoveryCount),
      tables_(static_cast<std::size_t>(32 * dataCount * recoveryCount))
{
    const std::vector<unsigned char> matrix = EncodeMatrix(dataCount, recoveryCount);
    // Skips the identity rows, which would only copy the data; with 3 data pieces the recovery
    // rows start at byte 9. The tables take 32 bytes for each coefficient.
    ec_init_tables(dataCount, recoveryCount, const_cast<unsigned char*>(matrix.data()) + dataCount * dataCount,
                   tables_.data());
}

void ErasureEncoder::Encode(int length, std::span<const unsigned char* const> data,
                            std::span<unsigned char* const> recovery) const
{
    assert(static_cast<int>(data.size()) == dataCount_ && static_cast<int>(recovery.size()) == recoveryCount_);
    ec_encode_data(length, dataCount_, recoveryCount_, const_cast<unsigned char*>(tables_.data()), Buffers(data),
                   Buffers(recovery));
}

std::optional<ErasureRebuild> ErasureRebuild::For(int dataCount, int recoveryCount, std::span<const int> present,
                                                  std::span<const int> lost)
{
    const int shards = dataCount + recoveryCount;
    if (static_cast<int>(present.size()) != dataCount || lost.empty()) {
        return std::nullopt;
    }
    // Shared by both loops, so a shard given as both present and lost is refused as well as a
    // repeated one.
    std::vector<bool> named(static_cast<std::size_t>(shards));
    for (const int shard : present) {
        if (shard < 0 || shard >= shards || named[static_cast<std::size_t>(shard)]) {
            return std::nullopt;
        }
        named[static_cast<std::size_t>(shard)] = true;
    }
    for (const int shard : lost) {
        // Only data shards can be asked for: the bound is dataCount here, not shards.
        if (shard < 0 || shard >= dataCount || named[static_cast<std::size_t>(shard)]) {
            return std::nullopt;
        }
        named[static_cast<std::size_t>(shard)] = true;
    }
    // The rows of the present shards form a k x k matrix that maps the data to them; its inverse
    // maps them back, and the rows of the lost data shards are all that the rebuild needs.
    const std::vector<unsigned char> matrix = EncodeMatrix(dataCount, recoveryCount);
    const auto k = static_cast<std::size_t>(dataCount);
    std::vector<unsigned char> chosen(k * k);
    for (std::size_t row = 0; row < k; ++row) {
        for (std::size_t column = 0; column < k; ++column) {
            chosen[row * k + column] = matrix[static_cast<std::size_t>(present[row]) * k + column];
        }
    }
    std::vector<unsigned char> inverse(k * k);
    // The inversion works on its input in place, so chosen is spent afterwards.
    if (gf_invert_matrix(chosen.data(), inverse.data(), dataCount) != 0) {
        return std::nullopt;
    }
    // Column i belongs to present[i], which is why Rebuild needs the bytes in that order. With k =
    // 3, present 0, 2, 3 and lost 1, row 1 of the inverse gives data piece 1 from shards 0, 2 and
    // 3.
    std::vector<unsigned char> rows(k * lost.size());
    for (std::size_t i = 0; i < lost.size(); ++i) {
        for (std::size_t column = 0; column < k; ++column) {
            rows[i * k + column] = inverse[static_cast<std::size_t>(lost[i]) * k + column];
        }
    }
    const int lostCount = static_cast<int>(lost.size());
    std::vector<unsigned char> tables(static_cast<std::size_t>(32 * dataCount * lostCount));
    ec_init_tables(dataCount, lostCount, rows.data(), tables.data());
    return ErasureRebuild(dataCount, lostCount, std::move(tables));
}

ErasureRebuild::ErasureRebuild(int dataCount, int lostCount, std::vector<unsigned char> tables)
    : dataCount_(dataCount), lostCount_(lostCount), tables_(std::move(tables))
{
}

void ErasureRebuild::Rebuild(int length, std::span<const unsigned char* const> present,
                             std::span<unsigned char* const> lost) const
{
    assert(static_cast<int>(present.size()) == dataCount_ && static_cast<int>(lost.size()) == lostCount_);
    ec_encode_data(length, dataCount_, lostCount_, const_cast<unsigned char*>(tables_.data()), Buffers(present),
                   Buffers(lost));
}
