#include "companion/CompanionBand.h"

#include "companion/CompanionFft.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kRejectionDecibels = 80.0;
constexpr double kTransitionPerSampleRate = 1.0 / 1000.0;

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
// rate (0.5 is a pass-through: the unit impulse).
double IdealLowPass(double cutoff, double n)
{
    if (cutoff <= 0.0)
        return 0.0;
    if (n == 0.0)
        return 2.0 * cutoff;
    return std::sin(2.0 * kPi * cutoff * n) / (kPi * n);
}

} // namespace

std::vector<double> DesignBandFilter(double sampleRate, double lowHz, double highHz)
{
    const double transition = 2.0 * kPi * kTransitionPerSampleRate;
    const std::size_t estimate =
        static_cast<std::size_t>(std::ceil((kRejectionDecibels - 8.0) / (2.285 * transition)));
    const std::size_t length = estimate | 1u;
    const double beta = 0.1102 * (kRejectionDecibels - 8.7);
    const double low = std::max(0.0, lowHz / sampleRate);
    const double high = std::min(0.5, highHz / sampleRate);
    const double centre = static_cast<double>(length - 1) / 2.0;

    std::vector<double> taps(length);
    const double windowNorm = BesselI0(beta);
    for (std::size_t i = 0; i < length; ++i)
    {
        const double n = static_cast<double>(i) - centre;
        // At cut-off 0.5 the ideal response is the unit impulse; sin() would leave tiny
        // non-zero values at the other taps.
        const double highPart = high >= 0.5 ? (n == 0.0 ? 1.0 : 0.0) : IdealLowPass(high, n);
        const double ratio = n / centre;
        const double window =
            BesselI0(beta * std::sqrt(std::max(0.0, 1.0 - ratio * ratio))) / windowNorm;
        taps[i] = (highPart - IdealLowPass(low, n)) * window;
    }
    return taps;
}

void ExtractBand(const float* samples, std::size_t count, double sampleRate, double lowHz,
                 double highHz, std::vector<float>& band)
{
    band.assign(count, 0.0f);
    if (count == 0)
        return;
    const std::vector<double> taps = DesignBandFilter(sampleRate, lowHz, highHz);
    const std::size_t length = taps.size();
    const std::size_t delay = (length - 1) / 2;

    std::size_t fftSize = 1;
    while (fftSize < 4 * length)
        fftSize *= 2;
    const std::size_t block = fftSize - length + 1;
    const Fft fft(fftSize);

    std::vector<std::complex<double>> response(fftSize);
    for (std::size_t i = 0; i < length; ++i)
        response[i] = taps[i];
    fft.forward(response);

    // Full convolution position p holds the band's sample p - delay. Positions below
    // `block` of each piece are final once the previous piece's tail has been added.
    std::vector<std::complex<double>> piece(fftSize);
    std::vector<double> tail(length - 1, 0.0);
    const std::size_t total = count + length - 1;
    auto emit = [&](std::size_t position, double value)
    {
        if (position >= delay && position - delay < count)
            band[position - delay] = static_cast<float>(value);
    };

    for (std::size_t start = 0; start < total; start += block)
    {
        std::fill(piece.begin(), piece.end(), std::complex<double>());
        for (std::size_t i = 0; i < block && start + i < count; ++i)
            piece[i] = static_cast<double>(samples[start + i]);
        fft.forward(piece);
        for (std::size_t k = 0; k < fftSize; ++k)
        {
            const std::complex<double> a = piece[k];
            const std::complex<double> b = response[k];
            piece[k] = {a.real() * b.real() - a.imag() * b.imag(),
                        a.real() * b.imag() + a.imag() * b.real()};
        }
        fft.inverse(piece);

        for (std::size_t i = 0; i < length - 1; ++i)
            piece[i] += tail[i];
        for (std::size_t i = 0; i < block; ++i)
            emit(start + i, piece[i].real());
        for (std::size_t i = 0; i < length - 1; ++i)
            tail[i] = piece[block + i].real();
    }
}

} // namespace calvento::companion
