/*
 * Checks which link status codes have a description and which codes count as failures.
 */
#include "plugin/protocol/StatusCodes.h"

#include <gtest/gtest.h>

#include <string>

namespace calvento
{

TEST(LinkStatus, EveryCodeHasAMeaningAndGapsStayUnknown)
{
    // The code is streamed into the message because the loop would otherwise not show which one
    // failed.
    for (int code : {8, 9, 14, 16, 17, 20, 21, 22, 23, 24, 25, 26, 30, 31, 38, 39, 40, 47, 53, 63})
        EXPECT_NE(std::string(DescribeLinkStatus(code)), "unknown status") << code;
    // 18 and 19 lie between the described 17 and 20; 64 lies just past 63.
    for (int code : {18, 19, 34, 46, 64})
        EXPECT_EQ(std::string(DescribeLinkStatus(code)), "unknown status") << code;
}

TEST(LinkStatus, SuccessEndsAtTheRunStartedCode)
{
    EXPECT_FALSE(IsFailureStatus(kStatusNone));
    EXPECT_FALSE(IsFailureStatus(kStatusRunStarted));
    EXPECT_TRUE(IsFailureStatus(kStatusReadSamples));
    EXPECT_TRUE(IsFailureStatus(kStatusProcessConnect));
}

} // namespace calvento
