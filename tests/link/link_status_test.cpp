/*
 * Checks the process and query codes of each LinkStep, and which numeric codes have a description.
 */
#include "LinkStatus.h"

#include <gtest/gtest.h>

#include <string>

namespace calvento
{

TEST(LinkStatus, EachStepMapsToItsRenderAndQueryCode)
{
    struct Case
    {
        LinkStep step;
        int process;
        int query;
    };
    // Socket and Connect share process code 20, but their query codes 33 and 35 differ, so only
    // the query tells them apart.
    const Case cases[] = {
        {LinkStep::Startup, 16, 31},  {LinkStep::Resolve, 17, 32}, {LinkStep::Socket, 20, 33},
        {LinkStep::Connect, 20, 35},  {LinkStep::Send, 21, 36},    {LinkStep::HalfClose, 22, 37},
        {LinkStep::Receive, 23, 38},  {LinkStep::Done, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ProcessStatusFor(c.step), c.process);
        EXPECT_EQ(QueryStatusFor(c.step), c.query);
    }
}

TEST(LinkStatus, EveryCodeHasAMeaningAndGapsStayUnknown)
{
    for (int code : {8, 9, 14, 16, 17, 20, 21, 22, 23, 24, 25, 26, 30, 31, 38, 40, 47, 53, 63})
        EXPECT_NE(std::string(DescribeLinkStatus(code)), "unknown status") << code;
    // Codes between and beyond the known ones must give the fallback text.
    for (int code : {18, 19, 34, 39, 46, 64})
        EXPECT_EQ(std::string(DescribeLinkStatus(code)), "unknown status") << code;
}

} // namespace calvento
