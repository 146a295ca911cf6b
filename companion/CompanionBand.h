#pragma once

// Separates the part of a signal between two frequencies from the rest.
//
// The band is the signal filtered by a linear-phase FIR band-pass (a windowed-sinc low-pass
// at the upper edge minus one at the lower edge, Kaiser window), aligned so that it has no
// delay. The rest is the signal minus the band, so band + rest is the signal again: a
// complementary split. A lower edge of 0 gives a low-pass, an upper edge at or above half
// the sample rate a high-pass. The signal counts as silent outside its ends.
//
// What the filter holds to (checked by the tests):
// - transition width: sampleRate / 1000 at each edge, centred on it (48 Hz at 48 kHz: a band
//   of 200 to 4000 Hz passes 224 to 3976 Hz and stops below 176 Hz and above 4024 Hz);
// - stop band: at least 80 dB below the pass band;
// - pass band: within 0.002 dB of unity gain;
// - length: 5433 taps (the Kaiser estimate for 86 dB per edge, so that the two edges'
//   ripples together stay below -80 dB), whatever the sample rate.
//
// The taps and the transform's twiddles are computed with basic arithmetic only
// (CompanionTrig.h), so every platform computes the same band.

#include "companion/CompanionFft.h"

#include <cstddef>
#include <vector>

namespace calvento::companion
{

constexpr double kBandTransitionPerSampleRate = 1.0 / 1000.0;
constexpr double kBandStopDecibels = 80.0;
constexpr double kBandPassRippleDecibels = 0.002;

// The filter's taps: an odd count, symmetric around the middle tap.
std::vector<double> DesignBandFilter(double sampleRate, double lowHz, double highHz);

// The band filter applied by overlap-save FFT convolution, two blocks per transform (one in
// the real and one in the imaginary part: the taps are real), so the cost per sample grows
// only with the logarithm of the filter length. Holds about 1.5 MB whatever the signal's
// length.
class BandFilter
{
public:
    BandFilter(double sampleRate, double lowHz, double highHz);
    BandFilter(const BandFilter&) = delete;
    BandFilter& operator=(const BandFilter&) = delete;

    // The filter's length (odd) and its delay, (length - 1) / 2.
    std::size_t length() const { return mLength; }
    std::size_t delay() const { return (mLength - 1) / 2; }
    // Band samples made by one apply().
    std::size_t step() const { return 2 * mBlock; }
    // Input samples one apply() reads: step() + length() - 1.
    std::size_t window() const { return step() + mLength - 1; }

    // `input` holds the signal from sample s - delay() to s + step() + delay() (window()
    // samples); `band` receives the band from sample s to s + step().
    void apply(const float* input, float* band);

private:
    std::size_t mLength;
    std::size_t mSize;               // transform size
    std::size_t mBlock;              // outputs per half of a transform: mSize - mLength + 1
    std::vector<double> mResponseRe; // the taps' spectrum, bit-reversed, scaled by 1 / mSize
    std::vector<double> mResponseIm;
    std::vector<double> mRe;
    std::vector<double> mIm;
    ConvolutionFft mFft;
};

// `band` receives `count` samples: the band of `samples`, without delay. For tests and
// short signals; the companion streams its files through BandFilter.
void ExtractBand(const float* samples, std::size_t count, double sampleRate, double lowHz,
                 double highHz, std::vector<float>& band);

} // namespace calvento::companion
