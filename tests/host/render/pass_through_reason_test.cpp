// Why a channel passed through, past what the status code says: a selection too long for one
// exchange file is told with the limit at the file's rate; a missing answer as the deadline
// that ran out or the connection that ended before it.

#include "host/render/PassThroughReason.h"

#include "plugin/protocol/StatusCodes.h"

#include <gtest/gtest.h>

namespace calvento::host
{
namespace
{

TEST(PassThroughReason, ASelectionPastFourGiBPerChannelIsToldWithTheLimitAtItsRate)
{
    // The exchange file's 32-bit sizes: 36 header bytes and 4 bytes a frame.
    EXPECT_EQ(kMaxExchangeFrames * 4 + 36, int64_t{0xFFFFFFFF} - 3);
    EXPECT_EQ(PassThroughReason(kStatusFinishFile, kMaxExchangeFrames + 1, 48000),
              "a selection longer than 6 h 12 min at 48000 Hz cannot travel in one exchange "
              "file (4 GiB per channel); this one is 6 h 12 min");
    EXPECT_EQ(PassThroughReason(kStatusFinishFile, int64_t{44100} * 3600 * 7, 44100),
              "a selection longer than 6 h 45 min at 44100 Hz cannot travel in one exchange "
              "file (4 GiB per channel); this one is 7 h");
    // Within the limit a failed patch has other causes; nothing is added.
    EXPECT_EQ(PassThroughReason(kStatusFinishFile, kMaxExchangeFrames, 48000), "");
    EXPECT_EQ(PassThroughReason(kStatusProcessSend, kMaxExchangeFrames + 1, 48000), "");
}

TEST(PassThroughReason, AMissingAnswerSaysWhetherTheDeadlineRanOut)
{
    const int64_t deadline = 605000; // 10 minutes and 10 seconds per second of half a second
    EXPECT_EQ(PassThroughReason(kStatusProcessReceive, 24000, 48000, deadline + 3, deadline),
              "the companion application did not answer within the plug-in's deadline of "
              "10 min");
    EXPECT_EQ(PassThroughReason(kStatusProcessReceive, 24000, 48000, 240, deadline),
              "the connection ended after 0.2 s without an answer: the companion application "
              "closed it (a refused request is closed so) or the connection broke");
    // A wait not measured says nothing beyond the status's meaning.
    EXPECT_EQ(PassThroughReason(kStatusProcessReceive, 24000, 48000), "");
    EXPECT_TRUE(ReasonReplacesMeaning(kStatusProcessReceive));
    EXPECT_FALSE(ReasonReplacesMeaning(kStatusFinishFile));
}

TEST(PassThroughReason, DurationsInWords)
{
    EXPECT_EQ(DurationWords(-3), "0 s");
    EXPECT_EQ(DurationWords(59), "59 s");
    EXPECT_EQ(DurationWords(60), "1 min");
    EXPECT_EQ(DurationWords(3599), "59 min");
    EXPECT_EQ(DurationWords(3600), "1 h");
    EXPECT_EQ(DurationWords(22369), "6 h 12 min");
}

} // namespace
} // namespace calvento::host
