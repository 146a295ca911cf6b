#include "companion/JobPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace calvento::companion
{
namespace
{

// Jobs handed over by many connection threads at once: at most as many run at the same time
// as the pool has workers, as many as that do, and two jobs of one key never overlap.
TEST(JobPool, RunsJobsSideBySideUpToItsWorkersAndOneKeyAtATime)
{
    JobPool pool(3);
    ASSERT_EQ(pool.workers(), 3u);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<int> runningOfKey{0};
    std::atomic<bool> keyOverlapped{false};
    std::atomic<int> done{0};
    std::vector<std::thread> clients;
    for (int i = 0; i < 12; ++i)
    {
        clients.emplace_back(
            [&, i]
            {
                const bool keyed = i % 3 == 0;
                pool.run(keyed ? "same-file" : "file-" + std::to_string(i),
                         [&]
                         {
                             const int now = ++running;
                             for (int seen = most.load(); now > seen;)
                                 most.compare_exchange_weak(seen, now);
                             if (keyed && ++runningOfKey > 1)
                                 keyOverlapped = true;
                             std::this_thread::sleep_for(std::chrono::milliseconds(20));
                             if (keyed)
                                 --runningOfKey;
                             --running;
                         });
                ++done; // run() returns once the job has ended
            });
    }
    for (std::thread& client : clients)
        client.join();
    EXPECT_EQ(done.load(), 12);
    EXPECT_EQ(most.load(), 3);
    EXPECT_FALSE(keyOverlapped.load());
}

// A job that throws does not take its worker with it.
TEST(JobPool, AThrowingJobLeavesThePoolWorking)
{
    JobPool pool(1);
    pool.run("", [] { throw 1; });
    bool ran = false;
    pool.run("", [&] { ran = true; });
    EXPECT_TRUE(ran);
}

} // namespace
} // namespace calvento::companion
