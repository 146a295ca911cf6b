/*
 * Keeps one terminal line up to date by overwriting it: a draw starts with a carriage return and
 * ends without a newline. The setters and advance change the state and may call draw, which picks
 * the waiting text, a bar or a bare count; finish blanks the line, also from the destructor.
 */
#include "host/Progress.h"

#include <algorithm>
#include <cstdio>

namespace calvento::host
{
namespace
{
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
} // namespace

Progress::Progress(bool enabled, int64_t total) : mEnabled(enabled), mTotal(total) {}

Progress::~Progress()
{
    finish();
}

void Progress::setLabel(const std::string& label)
{
    mLabel = label;
    if (mEnabled)
    {
        draw();
    }
}

void Progress::setWaiting(const std::string& text)
{
    // The waiting line is 24 label columns, a space and the text, hence 25 plus its length.
    if (mEnabled && mDrawn && text.empty() && !mWaiting.empty())
    {
        // The bar may be shorter than the text it replaces.
        std::fprintf(stderr, "\r%*s", static_cast<int>(25 + mWaiting.size()), "");
    }
    mWaiting = text;
    if (mEnabled)
    {
        draw();
    }
}

void Progress::advance(int64_t units)
{
    mDone += units;
    if (!mEnabled)
    {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    // The first draw comes at once, later ones here at least 100 ms after the last.
    if (!mDrawn || now - mLastDraw >= kRedrawInterval)
    {
        draw();
    }
}

void Progress::draw()
{
    mLastDraw = std::chrono::steady_clock::now();
    mDrawn = true;
    if (!mWaiting.empty())
    {
        std::fprintf(stderr, "\r%-24.24s %s", mLabel.c_str(), mWaiting.c_str());
    }
    else if (mTotal > 0)
    {
        // Work beyond the stated total leaves the bar full.
        const int64_t done = mDone < mTotal ? mDone : mTotal;
        const int filled = static_cast<int>(done * kBarWidth / mTotal);
        char bar[kBarWidth + 1];
        for (int i = 0; i < kBarWidth; ++i)
        {
            bar[i] = i < filled ? '#' : '-';
        }
        bar[kBarWidth] = '\0';
        std::fprintf(stderr, "\r%-24.24s [%s] %3d%%", mLabel.c_str(), bar,
                     static_cast<int>(done * 100 / mTotal));
    }
    else
    {
        std::fprintf(stderr, "\r%-24.24s %lld", mLabel.c_str(), static_cast<long long>(mDone));
    }
    std::fflush(stderr);
}

void Progress::finish()
{
    if (mEnabled && mDrawn)
    {
        // A bar line has 62 columns: 24 for the label and kBarWidth + 8 for spaces, brackets and
        // percentage.
        std::fprintf(stderr, "\r%*s\r",
                     static_cast<int>(std::max<size_t>(kBarWidth + 8, mWaiting.size() + 1)) + 24,
                     "");
        std::fflush(stderr);
        mDrawn = false;
    }
}

} // namespace calvento::host
