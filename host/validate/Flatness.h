#pragma once

// Heap, resident memory, open handles and GDI objects sampled before and after a number of
// cycles (load/unload, editor open/close), and the verdict whether they stayed flat.

#include "host/validate/Check.h"

#include <cstdint>
#include <string>

namespace calvento::host::validate
{

struct ProcessSample
{
    int64_t heapBytes = -1;
    int64_t residentBytes = -1;
    int64_t handles = -1;
    int64_t gdiObjects = -1;

    static ProcessSample take();
};

// Heap growth at or above this many bytes per cycle on average is a leak: one small object
// per cycle is more, the noise of a run (a thread's record kept a while) is less.
constexpr int64_t kHeapBytesPerCycle = 64;
// The same for a load/unload cycle. On Windows a library with its own static copy of the C++
// runtime leaves 760 bytes behind at every unload once it has made its first iostream (the
// runtime's locale set-up, which nothing gives back; the render processor's exchange-file reader
// holds an istream), even after it has given back what __gnu_cxx::__freeres frees.
#ifdef _WIN32
constexpr int64_t kLoadHeapBytesPerCycle = 1024;
#else
constexpr int64_t kLoadHeapBytesPerCycle = kHeapBytesPerCycle;
#endif
// Resident memory growth per cycle that counts as a leak: a library left mapped, or large
// buffers kept.
constexpr int64_t kResidentBytesPerCycle = 256 * 1024;

// Records the growth as figures and fails the check when the heap, resident memory, handles
// or GDI objects (Windows) grew by one leak or more per cycle in both halves of the cycles; a
// measure this build cannot take is named in a note as not judged (samples
// before, between and after two halves of `halfCycles` each; `what` names the cycle). A leak
// grows in every cycle; what a run takes once (a cache of the loader or the C runtime filled
// on a later cycle) grows in one half only.
void CheckFlat(const ProcessSample& before, const ProcessSample& middle, const ProcessSample& after,
               int halfCycles, const std::string& what, CheckResult& result,
               int64_t heapBytesPerCycle = kHeapBytesPerCycle);

} // namespace calvento::host::validate
