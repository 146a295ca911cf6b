/*
 * Keeps one line on standard error up to date by returning to its start and writing over it.
 * Finished units, labels and the number of waiting channels all live under one mutex, and drawing
 * and clearing expect the caller to hold it. While a channel waits, a ticker thread redraws the
 * line, since no finished work does so then. Each ticker carries a generation number that tells it
 * when its wait is over.
 */
#include "host/terminal/Progress.h"

#include <algorithm>
#include <cstdio>

namespace calvento::host
{
namespace
{
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
// The waiting note's width on the terminal, padded with blanks (its ellipsis is three bytes
// and one column).
constexpr int kWaitingColumns = 72;
constexpr auto kBusyAfter = std::chrono::seconds(30);
constexpr auto kTickInterval = std::chrono::milliseconds(500);

// "1:05", "1:02:03".
std::string Clock(std::chrono::milliseconds time)
{
    // Part seconds are dropped: 65900 ms gives 65 and so "1:05"; 3723 s gives "1:02:03".
    const long long seconds = time.count() / 1000;
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
    return text;
}

// The note padded to kWaitingColumns, or blanks of that width.
std::string Padded(const std::string& note)
{
    const int columns = static_cast<int>(note.size()) - 2; // the ellipsis
    // A note wider than the field gets no blanks; without the max, the negative count would turn
    // into a huge size_t.
    return note + std::string(static_cast<size_t>(std::max(0, kWaitingColumns - columns)), ' ');
}
} // namespace

std::string WaitingNote(std::chrono::milliseconds waited, std::chrono::milliseconds deadline)
{
    std::string note =
        " waiting for the companion application " + Clock(waited) + " of " + Clock(deadline);
    if (waited >= kBusyAfter)
        note += " (it may be busy with earlier jobs)";
    return note + " \u2026";
}

Progress::Progress(bool enabled, int64_t total) : mEnabled(enabled), mTotal(total) {}

Progress::~Progress()
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWaiting = 0;
        ++mTickerGeneration;
        mTickerWake.notify_all();
    }
    // Joined without the lock, which the ticker needs to wake and leave its loop. Clearing comes
    // after, so no tick can draw the line again.
    if (mTicker.joinable())
        mTicker.join();
    finish();
}

void Progress::setOverall(const std::string& overall)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mOverall = overall;
}

void Progress::setLabel(const std::string& label)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mLabel = label;
    if (mEnabled)
    {
        draw();
    }
}

void Progress::beginWaiting(std::chrono::milliseconds deadline)
{
    std::thread finished;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Only the first waiting channel sets the start and deadline shown; channels that join it
        // only raise the count.
        if (++mWaiting != 1)
            return;
        mWaitStart = std::chrono::steady_clock::now();
        mWaitDeadline = deadline;
        if (!mEnabled)
            return;
        draw();
        // The previous wait's ticker may still be joinable, and assigning over a joinable thread
        // ends the program. It is moved out here and joined once the lock is released, as it needs
        // the lock to finish.
        finished = std::move(mTicker);
        const int generation = ++mTickerGeneration;
        mTicker = std::thread([this, generation] { tick(generation); });
    }
    if (finished.joinable())
        finished.join();
}

void Progress::endWaiting()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mWaiting == 0 && mEnabled)
    {
        ++mTickerGeneration;
        mTickerWake.notify_all();
        // Drawn at once so that the note disappears without waiting for the next block.
        draw();
    }
}

// A ticker ends when the wait it was started for has ended, even when another began since.
void Progress::tick(int generation)
{
    std::unique_lock<std::mutex> lock(mMutex);
    while (mWaiting > 0 && mTickerGeneration == generation)
    {
        mTickerWake.wait_for(lock, kTickInterval);
        // The lock was free during the wait, so the wait may have ended meanwhile.
        if (mWaiting > 0 && mTickerGeneration == generation)
            draw();
    }
}

void Progress::advance(int64_t units)
{
    // Without a bar the count is never shown: a render's every block passes without the lock.
    if (!mEnabled)
        return;
    std::lock_guard<std::mutex> lock(mMutex);
    mDone += units;
    const auto now = std::chrono::steady_clock::now();
    // Units that arrive within 100 ms of the last draw are still counted and show at the next one.
    if (!mDrawn || now - mLastDraw >= kRedrawInterval)
    {
        draw();
    }
}

void Progress::draw()
{
    mLastDraw = std::chrono::steady_clock::now();
    mDrawn = true;
    // Without a wait this is blanks, which wipe a note left by the previous draw.
    const std::string waiting =
        Padded(mWaiting > 0 ? WaitingNote(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              mLastDraw - mWaitStart),
                                          mWaitDeadline)
                            : std::string());
    if (mTotal > 0)
    {
        // Held at the total so that the bar never overruns: 50 of 200 units fill 50 * 30 / 200 = 7
        // marks and show 25%.
        const int64_t done = mDone < mTotal ? mDone : mTotal;
        const int filled = static_cast<int>(done * kBarWidth / mTotal);
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i)
        {
            bar[i] = i < filled ? '#' : '-';
        }
        bar[kBarWidth] = '\0';
        std::fprintf(stderr, "\r%s%-24.24s [%s] %3d%%%s", mOverall.c_str(), mLabel.c_str(), bar,
                     static_cast<int>(done * 100 / mTotal), waiting.c_str());
    }
    else
    {
        std::fprintf(stderr, "\r%s%-24.24s %lld%s", mOverall.c_str(), mLabel.c_str(),
                     static_cast<long long>(mDone), waiting.c_str());
    }
    std::fflush(stderr);
}

void Progress::finish()
{
    std::lock_guard<std::mutex> lock(mMutex);
    clear();
}

void Progress::clear()
{
    if (mEnabled && mDrawn)
    {
        // The 8 covers " [", "] " and the four columns of the percentage.
        std::fprintf(stderr, "\r%*s\r",
                     static_cast<int>(mOverall.size()) + 24 + kBarWidth + 8 + kWaitingColumns, "");
        std::fflush(stderr);
        mDrawn = false;
    }
}

} // namespace calvento::host
