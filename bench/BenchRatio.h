#pragma once

// Ratios between benchmarks of one run that the bench program prints after the run: the
// median real time of `numerator` divided by that of `denominator` (benchmark function
// names as registered), with the goal it is held against.

namespace calvento::bench
{

// Call during static initialisation (see CALVENTO_BENCH_RATIO) or before the run.
void RegisterRatio(const char* label, const char* numerator, const char* denominator, double goal);

} // namespace calvento::bench

#define CALVENTO_BENCH_RATIO_CONCAT2(a, b) a##b
#define CALVENTO_BENCH_RATIO_CONCAT(a, b) CALVENTO_BENCH_RATIO_CONCAT2(a, b)
#define CALVENTO_BENCH_RATIO(label, numerator, denominator, goal)                                  \
    static const bool CALVENTO_BENCH_RATIO_CONCAT(calventoBenchRatio, __LINE__) =                  \
        (::calvento::bench::RegisterRatio(label, numerator, denominator, goal), true)
