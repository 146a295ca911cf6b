#pragma once

// A small companion application for the render tests, on the loopback test peer: it records
// each process request, finds the exchange file the request names and rewrites it the way
// its mode says, then answers and closes. It serves one connection at a time.

#include "tests/support/TestPeer.h"

#include <atomic>
#include <string>
#include <vector>

namespace calvento::test
{

class TestCompanion
{
public:
    enum class Mode
    {
        Process,            // every sample becomes Transform(sample), in a reordered layout
        LeaveAlone,         // answers without touching the file
        OneFrameShort,      // processes, but writes one frame less than it got
        TruncatedSamples,   // header for every frame, the last 1536 samples missing
        CloseWithoutAnswer, // closes the connection without a byte
    };

    explicit TestCompanion(Mode mode = Mode::Process);

    std::string service() const { return mPeer.service(); }
    std::vector<std::string> requests() const { return mPeer.requests(); }
    void stop() { mPeer.stop(); }
    // Takes effect from the next request. Whether the companion answers at all is fixed by
    // the mode it was made with (CloseWithoutAnswer or not).
    void setMode(Mode mode) { mMode = mode; }

    // What Process does to one sample.
    static float Transform(float sample) { return 0.5f * sample - 0.25f; }
    // The exchange file's path as the request names it, with its escapes undone; empty when
    // the request names none.
    static std::string InputPath(const std::string& request);

private:
    void Rewrite(const std::string& request) const;

    std::atomic<Mode> mMode;
    TestPeer mPeer;
};

} // namespace calvento::test
