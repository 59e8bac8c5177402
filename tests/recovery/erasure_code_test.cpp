#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "format/recovery_record.h"
#include "recovery/erasure_code.h"

namespace {

// A group's pieces: dataCount data shards of random bytes and recoveryCount recovery shards
// computed from them.
struct Group {
    Group(int dataCount, int recoveryCount, int length, unsigned seed)
        : shards(static_cast<std::size_t>(dataCount + recoveryCount), std::vector<unsigned char>(length))
    {
        std::mt19937 random(seed);
        for (int i = 0; i < dataCount; ++i) {
            for (unsigned char& byte : shards[static_cast<std::size_t>(i)]) {
                byte = static_cast<unsigned char>(random());
            }
        }
        std::vector<const unsigned char*> data;
        std::vector<unsigned char*> recovery;
        for (int i = 0; i < dataCount + recoveryCount; ++i) {
            (i < dataCount ? data.push_back(shards[static_cast<std::size_t>(i)].data())
                           : recovery.push_back(shards[static_cast<std::size_t>(i)].data()));
        }
        ErasureEncoder(dataCount, recoveryCount).Encode(length, data, recovery);
    }
    std::vector<std::vector<unsigned char>> shards;
};

// Loses the data shards `lost`, rebuilds them from the first dataCount shards left, and compares.
void ExpectRebuilt(int dataCount, int recoveryCount, const std::vector<int>& lost, const std::vector<int>& present)
{
    const int length = 1000;
    const Group group(dataCount, recoveryCount, length, static_cast<unsigned>(dataCount * 31 + lost.size()));
    const auto rebuild = ErasureRebuild::For(dataCount, recoveryCount, present, lost);
    ASSERT_TRUE(rebuild);
    std::vector<const unsigned char*> sources;
    for (const int shard : present) {
        sources.push_back(group.shards[static_cast<std::size_t>(shard)].data());
    }
    std::vector<std::vector<unsigned char>> rebuilt(lost.size(), std::vector<unsigned char>(length));
    std::vector<unsigned char*> outputs;
    for (auto& piece : rebuilt) {
        outputs.push_back(piece.data());
    }
    rebuild->Rebuild(length, sources, outputs);
    for (std::size_t i = 0; i < lost.size(); ++i) {
        EXPECT_EQ(rebuilt[i], group.shards[static_cast<std::size_t>(lost[i])])
            << "k " << dataCount << " R " << recoveryCount << " shard " << lost[i];
    }
}

// Every way of losing up to R data shards of a small group, the shards left taken in a shuffled
// order and recovery shards among them, gives the lost data back.
TEST(ErasureCode, AnyKShardsRebuildTheLostDataShards)
{
    std::mt19937 random(7);
    for (const int recoveryCount : {1, 2, 3}) {
        const int dataCount = 5;
        const int shards = dataCount + recoveryCount;
        for (int lostMask = 1; lostMask < 1 << dataCount; ++lostMask) {
            std::vector<int> lost;
            std::vector<int> left;
            for (int i = 0; i < dataCount; ++i) {
                (lostMask >> i & 1 ? lost : left).push_back(i);
            }
            if (static_cast<int>(lost.size()) > recoveryCount) {
                continue;
            }
            std::vector<int> recovery;
            for (int i = dataCount; i < shards; ++i) {
                recovery.push_back(i);
            }
            std::shuffle(recovery.begin(), recovery.end(), random);
            left.insert(left.end(), recovery.begin(), recovery.begin() + static_cast<long>(lost.size()));
            std::shuffle(left.begin(), left.end(), random);
            ExpectRebuilt(dataCount, recoveryCount, lost, left);
        }
    }
}

// The widest group a set is cut into, with losses at both ends and in the middle.
TEST(ErasureCode, TheWidestGroupRebuildsItsFirstMiddleAndLastShards)
{
    const int recoveryCount = 3;
    const int dataCount = recovery::GroupWidth(recoveryCount);
    const std::vector<int> lost = {0, dataCount / 2, dataCount - 1};
    std::vector<int> present;
    for (int i = 0; i < dataCount + recoveryCount; ++i) {
        if (std::find(lost.begin(), lost.end(), i) == lost.end()) {
            present.push_back(i);
        }
    }
    ExpectRebuilt(dataCount, recoveryCount, lost, present);
}

TEST(ErasureCode, RefusesARebuildThatCannotBeDone)
{
    struct Case {
        const char* what;
        std::vector<int> present;
        std::vector<int> lost;
    };
    const Case cases[] = {
        {"too few shards", {0, 1}, {2}},
        {"a shard named twice", {0, 1, 1}, {2}},
        {"a lost shard among the present", {0, 1, 3}, {1}},
        {"a shard beyond the group", {0, 1, 5}, {2}},
        {"a recovery shard to rebuild", {0, 1, 2}, {3}},
        {"nothing to rebuild", {0, 1, 2}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(ErasureRebuild::For(3, 2, c.present, c.lost)) << c.what;
    }
}

// Recovery media written today must rebuild with every later version: the code is ISA-L's
// Cauchy matrix, pinned here by encoding unit pieces, whose recovery bytes are the matrix's rows.
TEST(ErasureCode, TheRecoveryBytesAreTheRowsOfTheCauchyMatrix)
{
    const unsigned char piece1[] = {1, 0, 0};
    const unsigned char piece2[] = {0, 1, 0};
    const unsigned char piece3[] = {0, 0, 1};
    std::vector<unsigned char> first(3);
    std::vector<unsigned char> second(3);
    const unsigned char* data[] = {piece1, piece2, piece3};
    unsigned char* recovery[] = {first.data(), second.data()};
    ErasureEncoder(3, 2).Encode(3, data, recovery);
    // Row i of the Cauchy part holds 1 / (i xor j) in GF(2^8) with the polynomial 0x11D: row 3 is
    // 1/3, 1/2, 1/1, and row 4 is 1/4, 1/5, 1/6.
    EXPECT_EQ(first, (std::vector<unsigned char>{0xF4, 0x8E, 0x01}));
    EXPECT_EQ(second, (std::vector<unsigned char>{0x47, 0xA7, 0x7A}));
}

} // namespace
