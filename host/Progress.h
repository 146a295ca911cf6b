#pragma once

// A one-line progress bar on standard error, drawn only when standard error is a terminal.

#include <chrono>
#include <cstdint>
#include <string>

namespace calvento::host
{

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

    // A text drawn after the label in place of the bar while the work stands still (e.g.
    // "waiting for the companion application..."); empty to show the bar again.
    void setWaiting(const std::string& text);

private:
    void draw();

    bool mEnabled;
    int64_t mTotal;
    int64_t mDone = 0;
    std::string mLabel;
    std::string mWaiting;
    bool mDrawn = false;
    std::chrono::steady_clock::time_point mLastDraw;
};

} // namespace calvento::host
