/*
 * Checks the process and query codes of each LinkStep and that the kLinkSteps table follows the
 * order of the enum.
 */
#include "plugin/link/LinkStep.h"

#include <gtest/gtest.h>

#include <cstddef>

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
    const Case cases[] = {
        {LinkStep::Startup, 16, 31}, {LinkStep::Resolve, 17, 32}, {LinkStep::Socket, 20, 33},
        {LinkStep::Connect, 20, 35}, {LinkStep::Send, 21, 36},    {LinkStep::HalfClose, 22, 37},
        {LinkStep::Receive, 23, 38}, {LinkStep::Done, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ProcessStatusFor(c.step), c.process);
        EXPECT_EQ(QueryStatusFor(c.step), c.query);
    }
}

TEST(LinkStatus, TableHasEveryStepOnceInOrder)
{
    std::size_t index = 0;
    for (const LinkStepRow& row : kLinkSteps)
    {
        EXPECT_EQ(static_cast<std::size_t>(row.step), index) << row.name;
        // Compares addresses, so the lookup must return the table's own row and not a copy.
        EXPECT_EQ(&LinkStepRowOf(row.step), &row);
        ++index;
    }
    // Done is the last step, so its value plus one is the number of rows.
    EXPECT_EQ(index, static_cast<std::size_t>(LinkStep::Done) + 1);
}

} // namespace calvento
