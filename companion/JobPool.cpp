/*
 * Runs jobs on a fixed set of threads while each caller of run() blocks until its own job is done.
 * Callers and workers share the queue, the busy keys and the done flags under one mutex, which is
 * released while a job executes. A finished job frees its key and wakes both sides.
 */
#include "companion/JobPool.h"

#include <algorithm>

namespace calvento::companion
{

JobPool::JobPool(std::size_t workers)
{
    if (workers == 0)
    {
        workers = std::max(1u, std::thread::hardware_concurrency());
    }
    mThreads.reserve(workers);
    for (std::size_t i = 0; i < workers; ++i)
    {
        mThreads.emplace_back([this] { work(); });
    }
}

JobPool::~JobPool()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEnding = true;
    }
    mQueued.notify_all();
    for (std::thread& thread : mThreads)
    {
        thread.join();
    }
}

// A job must not call run() with its own non-empty key: it would wait for itself.
void JobPool::run(const std::string& key, std::function<void()> job)
{
    auto entry = std::make_shared<Job>();
    entry->key = key;
    entry->work = std::move(job);
    std::unique_lock<std::mutex> lock(mMutex);
    mQueue.push_back(entry);
    mQueued.notify_one();
    mFinished.wait(lock, [&entry] { return entry->done; });
}

// Call with mMutex held. With A running and A, B queued, B is taken and A keeps its place.
std::shared_ptr<JobPool::Job> JobPool::takeRunnable()
{
    for (auto it = mQueue.begin(); it != mQueue.end(); ++it)
    {
        if ((*it)->key.empty() || mBusyKeys.count((*it)->key) == 0)
        {
            std::shared_ptr<Job> job = *it;
            mQueue.erase(it);
            return job;
        }
    }
    return nullptr;
}

void JobPool::work()
{
    std::unique_lock<std::mutex> lock(mMutex);
    for (;;)
    {
        std::shared_ptr<Job> job;
        // The predicate itself takes the job out of the queue.
        mQueued.wait(lock, [&] { return (job = takeRunnable()) != nullptr || mEnding; });
        // Jobs left behind a busy key go to the worker running that key, which looks again before
        // it ends.
        if (job == nullptr)
        {
            return; // ending, and nothing runnable left
        }
        if (!job->key.empty())
        {
            mBusyKeys.insert(job->key);
        }
        lock.unlock();
        try
        {
            job->work();
        }
        catch (...)
        {
            // The job reports its own outcome; a throw must not end the worker.
        }
        lock.lock();
        if (!job->key.empty())
        {
            mBusyKeys.erase(job->key);
            // A job of the same key may wait in the queue.
            mQueued.notify_all();
        }
        job->done = true;
        mFinished.notify_all();
    }
}

} // namespace calvento::companion
