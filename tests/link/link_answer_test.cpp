#include "plugin/link/LinkAnswer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace calvento
{
namespace
{

TEST(LinkAnswer, StartsEmptyAndTerminated)
{
    LinkAnswer answer;
    ASSERT_NE(answer.text(), nullptr);
    EXPECT_STREQ(answer.text(), "");
    EXPECT_EQ(answer.received(), 0u);
    EXPECT_FALSE(answer.truncated());
}

TEST(LinkAnswer, PiecesFollowEachOtherAndStayTerminated)
{
    LinkAnswer answer;
    answer.append("ab", 2);
    answer.append("", 0);
    answer.append("cde", 3);
    EXPECT_STREQ(answer.text(), "abcde");
    EXPECT_EQ(answer.stored(), 5u);
    EXPECT_EQ(answer.received(), 5u);
}

// A piece that crosses the capacity is cut there; later pieces are only counted.
TEST(LinkAnswer, BytesBeyondCapacityAreCountedNotStored)
{
    const std::string filler(LinkAnswer::kMaxStored - 2, 'x');
    LinkAnswer answer;
    answer.append(filler.data(), filler.size());
    answer.append("12345", 5);
    answer.append("6789", 4);

    EXPECT_EQ(answer.received(), LinkAnswer::kMaxStored + 7);
    ASSERT_EQ(answer.stored(), LinkAnswer::kMaxStored);
    EXPECT_TRUE(answer.truncated());
    EXPECT_EQ(std::strlen(answer.text()), LinkAnswer::kMaxStored);
    EXPECT_EQ(std::string(answer.text() + filler.size()), "12");
}

TEST(LinkAnswer, ClearForgetsEverything)
{
    LinkAnswer answer;
    answer.append("abc", 3);
    answer.clear();
    EXPECT_STREQ(answer.text(), "");
    EXPECT_EQ(answer.received(), 0u);
    answer.append("d", 1);
    EXPECT_STREQ(answer.text(), "d");
}

} // namespace
} // namespace calvento
