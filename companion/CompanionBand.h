#pragma once

// Separates the part of a signal between two frequencies from the rest.
//
// The band is the signal filtered by a linear-phase FIR band-pass (a windowed-sinc low-pass
// at the upper edge minus one at the lower edge, Kaiser window for 80 dB rejection, a
// transition width of sampleRate / 1000 centred on each edge), aligned so that it has no
// delay. The rest is the signal minus the band, so band + rest is the signal again: a
// complementary split. A lower edge of 0 gives a low-pass, an upper edge at or above half
// the sample rate a high-pass. The signal counts as silent outside its ends.

#include <cstddef>
#include <vector>

namespace calvento::companion
{

// The filter's taps: an odd count, symmetric around the middle tap.
std::vector<double> DesignBandFilter(double sampleRate, double lowHz, double highHz);

// `band` receives `count` samples: the band of `samples`, without delay. FFT convolution
// (overlap-add), so the cost grows with count × log(filter length).
void ExtractBand(const float* samples, std::size_t count, double sampleRate, double lowHz,
                 double highHz, std::vector<float>& band);

} // namespace calvento::companion
