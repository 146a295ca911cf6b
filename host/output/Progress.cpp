/*
 * Draws one progress line on standard error and redraws it in place with a carriage return. The
 * public calls change the state under mMutex and then call draw or clear, which expect the lock to
 * be held: taking it again there would deadlock, as the mutex is not recursive. A disabled object
 * still counts but prints nothing.
 */
#include "host/output/Progress.h"

#include <cstdio>

namespace calvento::host
{
namespace
{
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr const char* kWaitingText = " waiting for the companion application \u2026";
// Its width on the terminal: the ellipsis is three bytes and one column.
constexpr int kWaitingColumns = 40;
} // namespace

Progress::Progress(bool enabled, int64_t total) : mEnabled(enabled), mTotal(total) {}

Progress::~Progress()
{
    finish();
}

void Progress::setOverall(const std::string& overall)
{
    // Nothing is redrawn here; the new text appears with the next draw.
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

void Progress::beginWaiting()
{
    std::lock_guard<std::mutex> lock(mMutex);
    // Waits may overlap, so a count is kept: the text appears with the first wait and goes with
    // the last.
    if (++mWaiting == 1 && mEnabled)
        draw();
}

void Progress::endWaiting()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (--mWaiting == 0 && mEnabled)
        draw();
}

void Progress::advance(int64_t units)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mDone += units;
    if (!mEnabled)
    {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first call draws at once; later ones within 100 ms just count, so small steps do not
    // flood the terminal.
    if (!mDrawn || now - mLastDraw >= kRedrawInterval)
    {
        draw();
    }
}

void Progress::draw()
{
    mLastDraw = std::chrono::steady_clock::now();
    mDrawn = true;
    if (mTotal > 0)
    {
        // Capped, so that work beyond the total shows as 100%. With 500 of 1000 done, 15 of the 30
        // cells are filled.
        const int64_t done = mDone < mTotal ? mDone : mTotal;
        const int filled = static_cast<int>(done * kBarWidth / mTotal);
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i)
        {
            bar[i] = i < filled ? '#' : '-';
        }
        bar[kBarWidth] = '\0';
        std::fprintf(stderr, "\r%s%-24.24s [%s] %3d%%%s", mOverall.c_str(), mLabel.c_str(), bar,
                     static_cast<int>(done * 100 / mTotal),
                     mWaiting > 0 ? kWaitingText : std::string(kWaitingColumns, ' ').c_str());
    }
    else
    {
        std::fprintf(stderr, "\r%s%-24.24s %lld%s", mOverall.c_str(), mLabel.c_str(),
                     static_cast<long long>(mDone),
                     mWaiting > 0 ? kWaitingText : std::string(kWaitingColumns, ' ').c_str());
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
        // The 8 columns are " [", "] " and the four of "100%".
        std::fprintf(stderr, "\r%*s\r",
                     static_cast<int>(mOverall.size()) + 24 + kBarWidth + 8 + kWaitingColumns, "");
        std::fflush(stderr);
        mDrawn = false;
    }
}

} // namespace calvento::host
