// The memory of a render's pieces: every piece is its own (no two live pieces share a byte,
// whatever their sizes and the order in which they are given back), aligned, at least as
// large as asked, and the pool holds up when threads take and give pieces at once.

#include "host/audio/PieceMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace calvento::host
{
namespace
{

struct Held
{
    PieceBuffer buffer;
    std::size_t asked = 0;
    unsigned char mark = 0;
};

void Fill(Held& held)
{
    std::memset(held.buffer.data(), held.mark, held.asked);
}

bool Intact(const Held& held)
{
    const auto* bytes = held.buffer.as<unsigned char>();
    for (std::size_t i = 0; i < held.asked; ++i)
    {
        if (bytes[i] != held.mark)
            return false;
    }
    return true;
}

// Sizes around a region's 2 MiB and the pieces a render takes, in a random order of taking
// and giving back.
TEST(PieceMemory, LivePiecesNeverShareAByteWhateverTheirSizesAndOrder)
{
    const std::size_t region = std::size_t{2} << 20;
    const std::size_t sizes[] = {1,          63,         64,          4096,       131072,
                                 266240,     270336,     region - 64, region - 1, region,
                                 region + 1, 5 * region, 777777};
    std::mt19937 random(5);
    std::vector<Held> held;
    unsigned char mark = 1;
    for (int round = 0; round < 300; ++round)
    {
        if (!held.empty() && random() % 3 == 0)
        {
            const std::size_t victim = random() % held.size();
            ASSERT_TRUE(Intact(held[victim])) << "round " << round;
            held.erase(held.begin() + static_cast<std::ptrdiff_t>(victim));
            continue;
        }
        Held piece;
        piece.asked = sizes[random() % (sizeof sizes / sizeof sizes[0])];
        piece.buffer = PieceBuffer(piece.asked);
        piece.mark = mark++;
        if (mark == 0)
            mark = 1;
        ASSERT_GE(piece.buffer.size(), piece.asked);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece.buffer.data()) % 64, 0u);
        Fill(piece);
        held.push_back(std::move(piece));
    }
    for (const Held& piece : held)
        EXPECT_TRUE(Intact(piece));
}

TEST(PieceMemory, MovesHandTheMemoryOverAndReserveGrowsOnlyWhenAskedForMore)
{
    PieceBuffer first(1000);
    void* memory = first.data();
    first.reserve(500);
    EXPECT_EQ(first.data(), memory);
    PieceBuffer second(std::move(first));
    EXPECT_EQ(second.data(), memory);
    EXPECT_EQ(first.data(), nullptr);
    EXPECT_EQ(first.size(), 0u);
    second.reserve(300000);
    EXPECT_GE(second.size(), 300000u);
    std::memset(second.data(), 7, 300000);
    first = std::move(second);
    EXPECT_GE(first.size(), 300000u);
    EXPECT_EQ(first.as<unsigned char>()[299999], 7);
    PieceBuffer empty;
    EXPECT_EQ(empty.data(), nullptr);
}

// Channels rendered side by side take and give pieces on their own threads.
TEST(PieceMemory, ThreadsTakingAndGivingPiecesAtOnceKeepTheirOwnBytes)
{
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [t, &failures]
            {
                std::mt19937 random(static_cast<unsigned>(t));
                for (int round = 0; round < 200; ++round)
                {
                    Held piece;
                    piece.asked = 1 + random() % 400000;
                    piece.buffer = PieceBuffer(piece.asked);
                    piece.mark = static_cast<unsigned char>(t + 1);
                    Fill(piece);
                    std::this_thread::yield();
                    failures[static_cast<std::size_t>(t)] += Intact(piece) ? 0 : 1;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(failures[static_cast<std::size_t>(t)], 0) << "thread " << t;
}

} // namespace
} // namespace calvento::host
