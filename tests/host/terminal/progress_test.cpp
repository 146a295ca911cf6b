// The progress bar's note while a channel waits for the companion application.

#include "host/terminal/Progress.h"

#include <gtest/gtest.h>

namespace calvento::host
{
namespace
{

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Progress, TheWaitingNoteShowsTheTimeWaitedAndTheDeadline)
{
    EXPECT_EQ(WaitingNote(milliseconds(12900), seconds(605)),
              " waiting for the companion application 0:12 of 10:05 \u2026");
    EXPECT_EQ(WaitingNote(seconds(45), seconds(2 * 3600 + 61)),
              " waiting for the companion application 0:45 of 2:01:01 (it may be busy with "
              "earlier jobs) \u2026");
}

} // namespace
} // namespace calvento::host
