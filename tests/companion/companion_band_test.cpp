// The band filter against what companion/README.md and CompanionBand.h state: transition
// width, stop-band rejection, pass-band flatness, and the fast convolution against the plain
// sum of products.

#include "companion/CompanionBand.h"
#include "companion/CompanionFft.h"
#include "companion/CompanionTrig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;

// The filter's gain at every multiple of sampleRate / size (size a power of two), from 0 to
// half the sample rate, from one transform of the zero-padded taps.
std::vector<double> gains(const std::vector<double>& taps, std::size_t size)
{
    std::vector<double> re(size, 0.0);
    std::vector<double> im(size, 0.0);
    std::copy(taps.begin(), taps.end(), re.begin());
    ConvolutionFft(size).forward(re.data(), im.data());
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    std::vector<double> result(size / 2 + 1);
    for (std::size_t k = 0; k <= size / 2; ++k)
    {
        std::size_t reversed = 0;
        for (std::size_t b = 0; b < bits; ++b)
            reversed |= ((k >> b) & 1u) << (bits - 1 - b);
        result[k] = std::hypot(re[reversed], im[reversed]);
    }
    return result;
}

TEST(CompanionBand, HoldsItsStatedTransitionStopBandAndPassBand)
{
    struct Case
    {
        double rate;
        double low;
        double high;
    };
    const Case cases[] = {
        {48000.0, 200.0, 4000.0},   // the benchmark's band
        {44100.0, 0.0, 1000.0},     // a low-pass
        {48000.0, 1000.0, 24000.0}, // a high-pass
        {96000.0, 5000.0, 5500.0},  // narrow, at a high rate
        {8000.0, 100.0, 300.0},
    };
    const double stopGain = std::pow(10.0, -kBandStopDecibels / 20.0);
    const std::size_t size = std::size_t{1} << 17;
    for (const Case& c : cases)
    {
        const std::vector<double> taps = DesignBandFilter(c.rate, c.low, c.high);
        const std::vector<double> gain = gains(taps, size);
        const double halfTransition = c.rate * kBandTransitionPerSampleRate / 2.0;
        const std::string what = std::to_string(c.low) + " to " + std::to_string(c.high) +
                                 " Hz at " + std::to_string(c.rate) + " Hz";
        double worstStop = 0.0;
        double worstPass = 0.0;
        for (std::size_t k = 0; k < gain.size(); ++k)
        {
            const double f = c.rate * static_cast<double>(k) / static_cast<double>(size);
            const bool belowLow = c.low > 0.0 && f <= c.low - halfTransition;
            const bool aboveHigh = c.high < c.rate / 2.0 && f >= c.high + halfTransition;
            const bool inPass = (c.low == 0.0 || f >= c.low + halfTransition) &&
                                (c.high >= c.rate / 2.0 || f <= c.high - halfTransition);
            if (belowLow || aboveHigh)
                worstStop = std::max(worstStop, gain[k]);
            if (inPass)
                worstPass = std::max(worstPass, std::fabs(20.0 * std::log10(gain[k])));
        }
        EXPECT_LE(worstStop, stopGain) << what << ": " << 20.0 * std::log10(worstStop) << " dB";
        EXPECT_LE(worstPass, kBandPassRippleDecibels) << what;
    }
}

// The band at sample n by the plain sum of products, the signal silent outside its ends.
double directBand(const std::vector<double>& taps, const std::vector<float>& signal, std::size_t n)
{
    const std::size_t delay = (taps.size() - 1) / 2;
    double sum = 0.0;
    for (std::size_t k = 0; k < taps.size(); ++k)
    {
        const std::size_t at = n + delay;
        if (at >= k && at - k < signal.size())
            sum += taps[k] * signal[at - k];
    }
    return sum;
}

TEST(CompanionBand, TheFastConvolutionIsTheSumOfProductsAcrossItsBlocks)
{
    const double rate = 48000.0;
    BandFilter filter(rate, 300.0, 3000.0);
    const std::size_t step = filter.step();
    std::mt19937 random(7);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> signal(2 * step + 1234);
    for (float& s : signal)
        s = uniform(random);
    std::vector<float> band;
    ExtractBand(signal.data(), signal.size(), rate, 300.0, 3000.0, band);
    ASSERT_EQ(band.size(), signal.size());

    const std::vector<double> taps = DesignBandFilter(rate, 300.0, 3000.0);
    // Both ends, where the filter reaches past the signal, each block's first and last
    // samples and where the two halves of one transform meet, and some anywhere.
    std::vector<std::size_t> positions;
    const std::size_t half = step / 2;
    for (std::size_t centre :
         {std::size_t{0}, half, step, step + half, 2 * step, signal.size() - 1})
        for (std::size_t d = 0; d < 6; ++d)
            for (std::size_t at : {centre + d, centre - d})
                if (at < signal.size())
                    positions.push_back(at);
    for (int i = 0; i < 60; ++i)
        positions.push_back(static_cast<std::size_t>(random() % signal.size()));
    for (std::size_t n : positions)
        ASSERT_NEAR(band[n], directBand(taps, signal, n), 2e-6) << "sample " << n;
}

TEST(CompanionBand, EveryPlatformComputesTheSameBand)
{
    // A fixed pseudo-random signal; the band's bits hashed (FNV-1a). The same value on Linux
    // and on Windows: the taps and twiddles use no C runtime sine.
    std::vector<float> signal(200000);
    std::uint32_t state = 1;
    for (float& s : signal)
    {
        state = state * 1664525u + 1013904223u;
        s = static_cast<float>(static_cast<std::int32_t>(state)) / 2147483648.0f * 0.5f;
    }
    std::vector<float> band;
    ExtractBand(signal.data(), signal.size(), 48000.0, 200.0, 4000.0, band);
    std::uint64_t hash = 1469598103934665603ull;
    for (float s : band)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &s, sizeof bits);
        for (int i = 0; i < 4; ++i)
        {
            hash ^= (bits >> (8 * i)) & 0xFFu;
            hash *= 1099511628211ull;
        }
    }
    EXPECT_EQ(hash, 0x087a8e609679be7full);
}

TEST(CompanionTrig, SineAndCosineOfTurnsAgreeWithTheRuntimes)
{
    for (int i = -5000; i <= 5000; ++i)
    {
        const double turns = i * 0.0137;
        double sine = 0.0;
        double cosine = 0.0;
        SinCosOfTurns(turns, sine, cosine);
        const double angle = 2.0 * kPi * (turns - std::floor(turns));
        ASSERT_NEAR(sine, std::sin(angle), 1e-15) << turns;
        ASSERT_NEAR(cosine, std::cos(angle), 1e-15) << turns;
    }
    const double exact[][3] = {
        {0.0, 0.0, 1.0}, {0.25, 1.0, 0.0}, {0.5, 0.0, -1.0}, {0.75, -1.0, 0.0}, {3.0, 0.0, 1.0}};
    for (const auto& [turns, s, c] : exact)
    {
        double sine = 0.5;
        double cosine = 0.5;
        SinCosOfTurns(turns, sine, cosine);
        EXPECT_EQ(sine, s) << turns;
        EXPECT_EQ(cosine, c) << turns;
    }
}

} // namespace
} // namespace calvento::companion
