/*
 * Checks how LinkAnswer joins pieces of bytes, what it stores, what it only counts, and that its
 * text stays zero-terminated.
 */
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
    ASSERT_NE(answer.Text(), nullptr);
    EXPECT_STREQ(answer.Text(), "");
    EXPECT_EQ(answer.Received(), 0u);
    EXPECT_FALSE(answer.Truncated());
}

TEST(LinkAnswer, PiecesFollowEachOtherAndStayTerminated)
{
    LinkAnswer answer;
    answer.Append("ab", 2);
    // An empty piece changes neither the text nor the count.
    answer.Append("", 0);
    answer.Append("cde", 3);
    EXPECT_STREQ(answer.Text(), "abcde");
    EXPECT_EQ(answer.Stored(), 5u);
    EXPECT_EQ(answer.Received(), 5u);
}

// A piece that crosses the capacity is cut there; later pieces are only counted.
TEST(LinkAnswer, BytesBeyondCapacityAreCountedNotStored)
{
    // Leaves room for two bytes. Of "12345" only "12" is stored, and the rest is counted:
    // kMaxStored - 2 + 5 + 4 = kMaxStored + 7.
    const std::string filler(LinkAnswer::kMaxStored - 2, 'x');
    LinkAnswer answer;
    answer.Append(filler.data(), filler.size());
    answer.Append("12345", 5);
    answer.Append("6789", 4);

    EXPECT_EQ(answer.Received(), LinkAnswer::kMaxStored + 7);
    ASSERT_EQ(answer.Stored(), LinkAnswer::kMaxStored);
    EXPECT_TRUE(answer.Truncated());
    EXPECT_EQ(std::strlen(answer.Text()), LinkAnswer::kMaxStored);
    EXPECT_EQ(std::string(answer.Text() + filler.size()), "12");
}

TEST(LinkAnswer, ClearForgetsEverything)
{
    LinkAnswer answer;
    answer.Append("abc", 3);
    answer.Clear();
    EXPECT_STREQ(answer.Text(), "");
    EXPECT_EQ(answer.Received(), 0u);
    // Appending again shows that writing restarts at the beginning.
    answer.Append("d", 1);
    EXPECT_STREQ(answer.Text(), "d");
}

} // namespace
} // namespace calvento
