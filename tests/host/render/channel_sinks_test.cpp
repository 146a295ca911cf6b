// The mono output sink: blocks rendered into its room and blocks from elsewhere reach the
// writer in order, in large pieces, whatever the block sizes. The channels of a wider output
// kept beside it: a folder gone during the run is said in the output's terms.

#include "host/render/ChannelSinks.h"
#include "host/render/ChannelSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

namespace calvento::host
{
namespace
{

// Keeps what it is given, piece by piece.
class KeepingWriter final : public AudioWriter
{
public:
    bool write(const float* samples, int64_t frames, std::string&) override
    {
        pieces.push_back(frames);
        kept.insert(kept.end(), samples, samples + frames);
        return true;
    }
    bool close(std::string&) override { return true; }
    int64_t clippedSamples() const override { return 0; }

    std::vector<int64_t> pieces;
    std::vector<float> kept;
};

TEST(MonoSink, TakesBlocksInOrderAndWritesThemInLargePieces)
{
    // Block sizes that do not divide a piece, a block larger than one, and both ways in; the
    // input's length unknown, and shorter than what comes (pieces then of its length).
    const int64_t sizes[] = {1000, 1, 4096, 70000, 333, 65536, 17};
    for (const int64_t expectedFrames : {int64_t{-1}, int64_t{5000}})
    {
        SCOPED_TRACE("expected frames " + std::to_string(expectedFrames));
        KeepingWriter writer;
        ChannelSinks sinks(writer, "unused.wav", 1, expectedFrames);
        std::string error;
        ChannelSink* sink = sinks.beginChannel(0, error);
        ASSERT_NE(sink, nullptr) << error;

        std::vector<float> expected;
        std::vector<float> elsewhere;
        bool inPlace = true;
        for (int round = 0; round < 5; ++round)
            for (const int64_t size : sizes)
            {
                const float* block = nullptr;
                if (inPlace)
                {
                    float* room = sink->place(size);
                    for (int64_t i = 0; i < size; ++i)
                        room[i] = static_cast<float>(expected.size() + static_cast<size_t>(i));
                    block = room;
                }
                else
                {
                    elsewhere.resize(static_cast<size_t>(size));
                    for (int64_t i = 0; i < size; ++i)
                        elsewhere[static_cast<size_t>(i)] =
                            static_cast<float>(expected.size() + static_cast<size_t>(i));
                    block = elsewhere.data();
                }
                expected.insert(expected.end(), block, block + size);
                ASSERT_TRUE(sink->write(block, size, error)) << error;
                inPlace = !inPlace;
            }
        ASSERT_TRUE(sinks.endChannel(error)) << error;
        Progress quiet(false, 0);
        ASSERT_TRUE(sinks.finish(static_cast<int64_t>(expected.size()), quiet, error)) << error;

        EXPECT_EQ(writer.kept, expected);
        ASSERT_FALSE(writer.pieces.empty());
        for (size_t i = 0; i + 1 < writer.pieces.size(); ++i)
            EXPECT_GE(writer.pieces[i], PieceFrames(expectedFrames));
    }
}

// The output's folder renamed or removed while the render ran: the channel kept beside the
// output cannot be made, and the message names the output and its folder, not a temporary name.
TEST(ChannelFiles, AFolderGoneDuringTheRenderIsSaidSo)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "calvento-sinks-gone" / "od";
    KeepingWriter writer;
    const std::string output = (folder / "in.wav").string();
    ChannelSinks sinks(writer, output, 2);
    std::string error;
    EXPECT_EQ(sinks.beginChannel(1, error), nullptr);
    EXPECT_EQ(error, "cannot keep channel 2 beside " + output + ": its folder " + folder.string() +
                         " is gone (renamed or removed during the render)");
}

} // namespace
} // namespace calvento::host
