/*
 * Compares AccumulateLevels, which adds a block of samples to a running peak and a running sum of
 * squares, with a plain loop in double precision. Both totals belong to the caller and are passed
 * by reference, so a signal can be fed in pieces and the totals carried from one call to the next.
 * The cases cover empty and short input, extreme magnitudes, and NaN and infinity.
 */
#include "host/render/LevelMeter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

// One sample at a time in double precision: what the meter must agree with.
void reference(const std::vector<float>& data, double& peak, double& squares)
{
    for (float sample : data)
    {
        const double value = sample;
        // The argument order matters: std::max returns its first argument when the comparison is
        // false, so a NaN sample leaves the peak as it was.
        peak = std::max(peak, std::fabs(value));
        squares += value * value;
    }
}

std::vector<float> noise(std::size_t count, double scale, unsigned seed)
{
    // A fixed seed makes a failing case repeat with the same samples on the next run.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    std::vector<float> data(count);
    for (float& sample : data)
        sample = static_cast<float>(uniform(random) * scale);
    return data;
}

TEST(LevelMeter, AgreesWithAOneAtATimeDoubleSum)
{
    struct Case
    {
        std::string what;
        std::vector<float> data;
    };
    // Squares near 1e50 or 1e-50 lie outside a float's range but fit a double, so a sum kept in
    // float would become infinite or lose them. Lengths such as 70001 leave a remainder after any
    // even group size.
    std::vector<Case> cases = {
        {"nothing", {}},
        {"fewer than one group", {0.5f, -0.75f, 0.25f}},
        {"silence", std::vector<float>(70000, 0.0f)},
        {"a negative peak in the tail", {0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, 0.1f, 0.2f, -0.9f}},
        {"full scale noise over many runs", noise(70001, 1.0, 1)},
        {"quiet noise", noise(5000, 1e-4, 2)},
        {"samples whose squares overflow a float", noise(3000, 1e25, 3)},
        {"samples whose squares underflow a float", noise(3000, 1e-25, 4)},
        {"one tiny sample in silence",
         []
         {
             std::vector<float> data(2048, 0.0f);
             data[1500] = 1e-30f;
             return data;
         }()},
    };
    for (const Case& c : cases)
    {
        // Split 0 makes the first call empty. A split beyond the data is cut to its length, so
        // three samples with split 13 go wholly into the first call and the second is empty.
        for (std::size_t split : {std::size_t{0}, std::size_t{13}, std::size_t{4096}})
        {
            // Fed in two pieces, as blocks arrive, onto totals that already hold something.
            const std::size_t first = std::min(split, c.data.size());
            // Non-zero starting totals show that the call adds to them. For 0.5, -0.75, 0.25 the
            // peak rises from 0.25 to 0.75 and the squares from 2.0 to 2.875.
            double peak = 0.25;
            double squares = 2.0;
            AccumulateLevels(c.data.data(), static_cast<std::int64_t>(first), peak, squares);
            AccumulateLevels(c.data.data() + first,
                             static_cast<std::int64_t>(c.data.size() - first), peak, squares);
            double expectedPeak = 0.25;
            double expectedSquares = 2.0;
            reference(c.data, expectedPeak, expectedSquares);
            // The peak must match exactly, since widening a float to double loses nothing; the sum
            // gets a relative tolerance because the order of additions changes its rounding.
            EXPECT_EQ(peak, expectedPeak) << c.what;
            EXPECT_NEAR(squares, expectedSquares, expectedSquares * 1e-6) << c.what;
        }
    }
}

TEST(LevelMeter, NaNLeavesThePeakAndInfinityReachesIt)
{
    std::vector<float> data = noise(4000, 0.5, 5);
    data[2001] = std::numeric_limits<float>::quiet_NaN();
    double peak = 0.0;
    double squares = 0.0;
    AccumulateLevels(data.data(), static_cast<std::int64_t>(data.size()), peak, squares);
    double expectedPeak = 0.0;
    double expectedSquares = 0.0;
    reference(data, expectedPeak, expectedSquares);
    EXPECT_EQ(peak, expectedPeak);
    EXPECT_TRUE(std::isnan(squares));

    data[2001] = -std::numeric_limits<float>::infinity();
    // Both totals must be reset: a sum that is already NaN stays NaN whatever is added, and would
    // hide the infinity.
    peak = 0.0;
    squares = 0.0;
    AccumulateLevels(data.data(), static_cast<std::int64_t>(data.size()), peak, squares);
    EXPECT_EQ(peak, std::numeric_limits<double>::infinity());
    EXPECT_EQ(squares, std::numeric_limits<double>::infinity());
}

} // namespace
} // namespace calvento::host
