#include "companion/CompanionFft.h"

#include <cmath>
#include <utility>

namespace calvento::companion
{

Fft::Fft(std::size_t size) : mSize(size), mTwiddles(size / 2), mReversed(size)
{
    constexpr double kPi = 3.14159265358979323846;
    for (std::size_t k = 0; k < size / 2; ++k)
    {
        const double angle = -2.0 * kPi * static_cast<double>(k) / static_cast<double>(size);
        mTwiddles[k] = {std::cos(angle), std::sin(angle)};
    }
    std::size_t bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    for (std::size_t i = 0; i < size; ++i)
    {
        std::size_t r = 0;
        for (std::size_t b = 0; b < bits; ++b)
            r |= ((i >> b) & 1u) << (bits - 1 - b);
        mReversed[i] = r;
    }
}

void Fft::forward(std::vector<std::complex<double>>& data) const
{
    transform(data, false);
}

void Fft::inverse(std::vector<std::complex<double>>& data) const
{
    transform(data, true);
    const double scale = 1.0 / static_cast<double>(mSize);
    for (auto& value : data)
        value *= scale;
}

void Fft::transform(std::vector<std::complex<double>>& data, bool inverse) const
{
    for (std::size_t i = 0; i < mSize; ++i)
    {
        if (i < mReversed[i])
            std::swap(data[i], data[mReversed[i]]);
    }
    for (std::size_t length = 2; length <= mSize; length *= 2)
    {
        const std::size_t half = length / 2;
        const std::size_t stride = mSize / length;
        for (std::size_t start = 0; start < mSize; start += length)
        {
            for (std::size_t k = 0; k < half; ++k)
            {
                const std::complex<double> w = mTwiddles[k * stride];
                const double wr = w.real();
                const double wi = inverse ? -w.imag() : w.imag();
                const std::complex<double> b = data[start + k + half];
                // Written out: std::complex's operator* takes a slow path for infinities.
                const std::complex<double> odd(b.real() * wr - b.imag() * wi,
                                               b.real() * wi + b.imag() * wr);
                data[start + k + half] = data[start + k] - odd;
                data[start + k] += odd;
            }
        }
    }
}

} // namespace calvento::companion
