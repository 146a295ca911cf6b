/*
 * Decides whether repeated cycles leak by comparing three samples of the process, taken before,
 * between and after two equal halves. ProcessSample::take gathers the numbers, and CheckFlat runs
 * them through one table, so all measures are judged by the same rule. A negative number stands
 * for a measure that could not be taken.
 */
#include "host/validate/Flatness.h"

#include "host/validate/ProcessProbe.h"

namespace calvento::host::validate
{

ProcessSample ProcessSample::take()
{
    ProcessSample sample;
    sample.heapBytes = HeapBytesInUse();
    sample.residentBytes = ResidentBytes();
    sample.handles = OpenHandles();
    sample.gdiObjects = GdiObjects();
    return sample;
}

void CheckFlat(const ProcessSample& before, const ProcessSample& middle, const ProcessSample& after,
               int halfCycles, const std::string& what, CheckResult& result,
               int64_t heapBytesPerCycle)
{
    struct Measure
    {
        const char* figure;
        const char* noun;
        int64_t before;
        int64_t middle;
        int64_t after;
        int64_t perCycle;       // growth per cycle that counts as a leak
        const char* unmeasured; // why a build may not measure it
    };
    const Measure measures[] = {
        {"heapGrowthBytes", "heap bytes in use", before.heapBytes, middle.heapBytes,
         after.heapBytes, heapBytesPerCycle, "this C library does not tell them"},
        {"residentGrowthBytes", "resident bytes", before.residentBytes, middle.residentBytes,
         after.residentBytes, kResidentBytesPerCycle,
         "under a sanitizer, whose allocator keeps what is freed, they say nothing"},
        {"handleGrowth", "open handles", before.handles, middle.handles, after.handles, 1,
         "this system does not tell them"},
#ifdef _WIN32
        {"gdiObjectGrowth", "GDI objects", before.gdiObjects, middle.gdiObjects, after.gdiObjects,
         1, "this system does not tell them"},
#endif
    };
    for (const Measure& measure : measures)
    {
        // One missing sample is enough to drop the measure, as a growth computed from -1 would
        // mean nothing.
        if (measure.before < 0 || measure.middle < 0 || measure.after < 0)
        {
            // Skipped, and said so where the check's line is printed.
            result.note("not judged: " + std::string(measure.noun) + " per " + what + " (" +
                        measure.unmeasured + ")");
            continue;
        }
        const int64_t first = measure.middle - measure.before;
        const int64_t second = measure.after - measure.middle;
        // The total is recorded whatever the verdict, and is negative when the process shrank.
        result.figure(measure.figure, static_cast<double>(first + second));
        // The smaller half decides. With 4 cycles per half and 64 bytes per cycle the limit is
        // 256: growths of 5000 and 100 pass, 300 and 260 fail with 65 per cycle reported. Exactly
        // 256 in both halves fails too. `halfCycles` must be at least 1, as the message divides by
        // it.
        const int64_t steady = first < second ? first : second;
        if (steady >= measure.perCycle * halfCycles)
            result.fail(std::string(measure.noun) + " grew in every " + what + ": by " +
                        std::to_string(first) + " over the first " + std::to_string(halfCycles) +
                        " and by " + std::to_string(second) + " over the next " +
                        std::to_string(halfCycles) + " (" + std::to_string(steady / halfCycles) +
                        " per " + what + ")");
    }
}

} // namespace calvento::host::validate
