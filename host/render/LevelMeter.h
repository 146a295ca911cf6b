#pragma once

// The render summary's level meter: the largest magnitude and the sum of squares of a run of
// samples, at a cost close to that of reading them once.

#include <cstdint>

namespace calvento::host
{

// Raises `peak` to the largest magnitude among `count` samples and adds their squares to
// `squares`. A NaN sample leaves the peak as it is; an infinite one makes it infinite. The
// squares are summed in single precision over short runs (independent lanes) and the runs in
// double precision: the sum differs from a one-at-a-time double sum by a few parts in 10^6
// at most, far below the 0.1 dB a summary shows. [any thread]
void AccumulateLevels(const float* data, std::int64_t count, double& peak, double& squares);

} // namespace calvento::host
