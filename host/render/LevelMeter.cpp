#include "host/render/LevelMeter.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CALVENTO_LEVELS_SSE2 1
#endif

namespace calvento::host
{
namespace
{

// Samples whose squares are summed in single precision before the sum goes into the double
// total: each of the eight lanes adds at most kRun / 8 squares, so the relative error of a run
// stays below kRun / 8 float steps.
constexpr std::int64_t kRun = 1024;
// Run sums outside these bounds may have overflowed or lost precision to float underflow
// (or hold a NaN); such a run is summed again in double precision.
constexpr double kSmallestExactRun = 1e-30;
constexpr double kLargestExactRun = 1e36;

void accumulateScalar(const float* data, std::int64_t count, double& peak, double& squares)
{
    for (std::int64_t i = 0; i < count; ++i)
    {
        const double value = data[i];
        peak = std::max(peak, std::fabs(value));
        squares += value * value;
    }
}

} // namespace

#ifdef CALVENTO_LEVELS_SSE2

void AccumulateLevels(const float* data, std::int64_t count, double& peak, double& squares)
{
    const __m128 magnitudeMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 max0 = _mm_setzero_ps();
    double total = 0.0;
    std::int64_t i = 0;
    while (count - i >= 8)
    {
        const std::int64_t runStart = i;
        const std::int64_t runEnd =
            i + std::min<std::int64_t>(kRun, (count - i) & ~std::int64_t{7});
        __m128 sum0 = _mm_setzero_ps();
        __m128 sum1 = _mm_setzero_ps();
        __m128 runMax0 = _mm_setzero_ps();
        __m128 runMax1 = _mm_setzero_ps();
        for (; i < runEnd; i += 8)
        {
            const __m128 a = _mm_and_ps(_mm_loadu_ps(data + i), magnitudeMask);
            const __m128 b = _mm_and_ps(_mm_loadu_ps(data + i + 4), magnitudeMask);
            // With a NaN sample _mm_max_ps returns its second operand: the peak so far.
            runMax0 = _mm_max_ps(a, runMax0);
            runMax1 = _mm_max_ps(b, runMax1);
            sum0 = _mm_add_ps(sum0, _mm_mul_ps(a, a));
            sum1 = _mm_add_ps(sum1, _mm_mul_ps(b, b));
        }
        const __m128 runMax = _mm_max_ps(runMax0, runMax1);
        max0 = _mm_max_ps(runMax, max0);
        float lanes[4];
        _mm_storeu_ps(lanes, _mm_add_ps(sum0, sum1));
        const double run =
            (static_cast<double>(lanes[0]) + lanes[1]) + (static_cast<double>(lanes[2]) + lanes[3]);
        const bool silent =
            run == 0.0 && _mm_movemask_ps(_mm_cmpgt_ps(runMax, _mm_setzero_ps())) == 0;
        if (silent || (run >= kSmallestExactRun && run <= kLargestExactRun))
        {
            total += run;
        }
        else
        {
            // Squares beyond the float range, lost below it, or a NaN: this run in double.
            double unused = 0.0;
            accumulateScalar(data + runStart, i - runStart, unused, total);
        }
    }
    float maxLanes[4];
    _mm_storeu_ps(maxLanes, max0);
    for (float lane : maxLanes)
        peak = std::max(peak, static_cast<double>(lane));
    squares += total;
    accumulateScalar(data + i, count - i, peak, squares);
}

#else

void AccumulateLevels(const float* data, std::int64_t count, double& peak, double& squares)
{
    accumulateScalar(data, count, peak, squares);
}

#endif

} // namespace calvento::host
