#include "companion/CompanionBand.h"

#include "companion/CompanionTrig.h"

#include <algorithm>
#include <cmath>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;
// Each edge's Kaiser design: 86 dB, so that the ripples of the two edges together stay
// below the stated stop band.
constexpr double kDesignDecibels = 86.0;

// Modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x)
{
    double sum = 1.0;
    double term = 1.0;
    const double quarterSquare = x * x / 4.0;
    for (int k = 1; k < 200; ++k)
    {
        term *= quarterSquare / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

// Ideal low-pass response at offset n from the centre, cut-off as a fraction of the sample
// rate. Even in n: computed at |n|, so the taps are exactly symmetric.
double IdealLowPass(double cutoff, double n)
{
    n = std::fabs(n);
    if (cutoff <= 0.0)
        return 0.0;
    if (n == 0.0)
        return 2.0 * cutoff;
    double sine = 0.0;
    double cosine = 0.0;
    SinCosOfTurns(cutoff * n, sine, cosine);
    return sine / (kPi * n);
}

std::size_t FilterLength()
{
    const double transition = 2.0 * kPi * kBandTransitionPerSampleRate;
    const auto estimate =
        static_cast<std::size_t>(std::ceil((kDesignDecibels - 8.0) / (2.285 * transition)));
    return estimate | 1u;
}

std::size_t TransformSize(std::size_t length)
{
    std::size_t size = 4;
    while (size < 4 * length)
        size *= 2;
    return size;
}

} // namespace

std::vector<double> DesignBandFilter(double sampleRate, double lowHz, double highHz)
{
    const std::size_t length = FilterLength();
    const double beta = 0.1102 * (kDesignDecibels - 8.7);
    const double low = std::max(0.0, lowHz / sampleRate);
    const double high = std::min(0.5, highHz / sampleRate);
    const double centre = static_cast<double>(length - 1) / 2.0;

    std::vector<double> taps(length);
    const double windowNorm = BesselI0(beta);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double n = static_cast<double>(i) - centre;
        // At cut-off 0.5 the ideal response is the unit impulse; the sine series would leave
        // tiny non-zero values at the other taps.
        const double highPart = high >= 0.5 ? (n == 0.0 ? 1.0 : 0.0) : IdealLowPass(high, n);
        const double ratio = n / centre;
        const double window =
            BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / windowNorm;
        taps[i] = (highPart - IdealLowPass(low, n)) * window;
    }
    return taps;
}

BandFilter::BandFilter(double sampleRate, double lowHz, double highHz)
    : mLength(FilterLength()), mSize(TransformSize(mLength)), mBlock(mSize - mLength + 1),
      mResponseRe(mSize, 0.0), mResponseIm(mSize, 0.0), mRe(mSize), mIm(mSize), mFft(mSize)
{
    const std::vector<double> taps = DesignBandFilter(sampleRate, lowHz, highHz);
    const double scale = 1.0 / static_cast<double>(mSize);
    for (std::size_t i = 0; i < mLength; ++i)
        mResponseRe[i] = taps[i] * scale;
    mFft.forward(mResponseRe.data(), mResponseIm.data());
}

void BandFilter::apply(const float* input, float* band)
{
    // Two overlapping segments of the input, one block apart, as one complex signal.
    for (std::size_t i = 0; i < mSize; ++i)
    {
        mRe[i] = input[i];
        mIm[i] = input[mBlock + i];
    }
    mFft.forward(mRe.data(), mIm.data());
    for (std::size_t k = 0; k < mSize; ++k)
    {
        const double ar = mRe[k];
        const double ai = mIm[k];
        const double br = mResponseRe[k];
        const double bi = mResponseIm[k];
        mRe[k] = ar * br - ai * bi;
        mIm[k] = ar * bi + ai * br;
    }
    mFft.inverse(mRe.data(), mIm.data());
    // The first length - 1 outputs of each segment wrap around; the rest is the band.
    const std::size_t skip = mLength - 1;
    for (std::size_t i = 0; i < mBlock; ++i)
    {
        band[i] = static_cast<float>(mRe[skip + i]);
        band[mBlock + i] = static_cast<float>(mIm[skip + i]);
    }
}

void ExtractBand(const float* samples, std::size_t count, double sampleRate, double lowHz,
                 double highHz, std::vector<float>& band)
{
    band.assign(count, 0.0f);
    if (count == 0)
        return;
    BandFilter filter(sampleRate, lowHz, highHz);
    const std::size_t step = filter.step();
    const std::size_t delay = filter.delay();
    std::vector<float> input(filter.window());
    std::vector<float> piece(step);
    for (std::size_t start = 0; start < count; start += step)
    {
        // The signal from start - delay, silent outside its ends.
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const std::size_t at = start + i;
            input[i] = at >= delay && at - delay < count ? samples[at - delay] : 0.0f;
        }
        filter.apply(input.data(), piece.data());
        std::copy(piece.begin(),
                  piece.begin() + static_cast<std::ptrdiff_t>(std::min(step, count - start)),
                  band.begin() + static_cast<std::ptrdiff_t>(start));
    }
}

} // namespace calvento::companion
