#pragma once

// A fixed set of worker threads that carry out jobs side by side, at most one job per worker,
// in the order they came. The companion processes its exchange files here, so that requests
// of several plug-in instances are worked on at the same time without more of them at once
// than the machine has processors. Connection threads only hand jobs over and wait for
// them: accepting and reading connections is not held up by the pool.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace calvento::companion
{

class JobPool
{
public:
    // `workers` threads; 0 takes the processor count.
    explicit JobPool(std::size_t workers = 0);
    // Finishes the jobs handed over already, then ends the workers.
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    std::size_t workers() const { return mThreads.size(); }

    // [any thread] Blocking: runs `job` on a worker and returns once it has ended. Jobs with
    // the same non-empty `key` (e.g. the file they work on) never run at the same time: a
    // job waits in the queue, without holding a worker, while another of its key runs.
    void run(const std::string& key, std::function<void()> job);

private:
    struct Job
    {
        std::string key;
        std::function<void()> work;
        bool done = false;
    };

    void work();
    // The first queued job whose key is free, taken out of the queue; null when none.
    std::shared_ptr<Job> takeRunnable();

    std::mutex mMutex;
    std::condition_variable mQueued;   // a job came, a key was freed, or the pool ends
    std::condition_variable mFinished; // a job ended
    std::deque<std::shared_ptr<Job>> mQueue;
    std::set<std::string> mBusyKeys;
    bool mEnding = false;
    std::vector<std::thread> mThreads;
};

} // namespace calvento::companion
