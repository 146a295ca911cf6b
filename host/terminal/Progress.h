#pragma once

// A one-line progress bar on standard error, drawn only when standard error is a terminal.
// [any thread]: channels rendered side by side advance one bar.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace calvento::host
{

// " waiting for the companion application 0:12 of 10:05 …": the time waited and the wait's
// deadline; past 30 seconds, that the companion may still be busy with earlier jobs.
std::string WaitingNote(std::chrono::milliseconds waited, std::chrono::milliseconds deadline);

class Progress
{
public:
    // `total` work units; 0 or less when unknown (the bar then shows a count).
    Progress(bool enabled, int64_t total);
    ~Progress();

    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void setLabel(const std::string& label);
    // Adds `units` of finished work; redraws at most a few times a second.
    void advance(int64_t units);
    // Clears the line.
    void finish();

    // A text drawn before the label, e.g. how far a run over several files has come.
    void setOverall(const std::string& overall);

    // While at least one channel waits for the companion application, the bar says so after
    // the percentage, with the time waited and the deadline of the wait (WaitingNote), as
    // nothing moves then; the note is redrawn every half second.
    void beginWaiting(std::chrono::milliseconds deadline);
    void endWaiting();

private:
    void draw();
    void clear();
    void tick(int generation);

    const bool mEnabled;
    int64_t mTotal;
    int64_t mDone = 0;
    std::string mLabel;
    std::string mOverall;
    int mWaiting = 0; // channels waiting for the companion
    std::chrono::steady_clock::time_point mWaitStart;
    std::chrono::milliseconds mWaitDeadline{0};
    std::thread mTicker; // redraws the waiting note while mWaiting > 0
    int mTickerGeneration = 0;
    std::condition_variable mTickerWake;
    std::mutex mMutex;
    bool mDrawn = false;
    std::chrono::steady_clock::time_point mLastDraw;
};

} // namespace calvento::host
