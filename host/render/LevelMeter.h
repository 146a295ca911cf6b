#pragma once

// The render summary's level meter: the largest magnitude and the sum of squares of a run of
// samples, at a cost close to that of reading them once; and the clip count alone, for a
// render whose levels nobody sees.

#include <cstdint>

namespace calvento::host
{

// Raises `peak` to the largest magnitude among `count` samples and adds their squares to
// `squares`. A NaN sample leaves the peak as it is; an infinite one makes it infinite. The
// squares are summed in single precision over short runs (independent lanes) and the runs in
// double precision: the sum differs from a one-at-a-time double sum by a few parts in 10^6
// at most, far below the 0.1 dB a summary shows. [any thread]
void AccumulateLevels(const float* data, std::int64_t count, double& peak, double& squares);

// How many of `count` samples lie beyond full scale (magnitude above 1, infinities included;
// NaN is not): what an integer output clips, for a render that shows no levels. [any thread]
std::int64_t CountBeyondFullScale(const float* data, std::int64_t count);

} // namespace calvento::host
