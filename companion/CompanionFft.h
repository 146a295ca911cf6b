#pragma once

// In-place radix-2 complex FFT of one fixed power-of-two size.

#include <complex>
#include <cstddef>
#include <vector>

namespace calvento::companion
{

class Fft
{
public:
    // `size` must be a power of two, at least 1.
    explicit Fft(std::size_t size);

    std::size_t size() const { return mSize; }

    // Forward transform, no scaling.
    void forward(std::vector<std::complex<double>>& data) const;
    // Inverse transform, scaled by 1 / size, so inverse(forward(x)) == x.
    void inverse(std::vector<std::complex<double>>& data) const;

private:
    void transform(std::vector<std::complex<double>>& data, bool inverse) const;

    std::size_t mSize;
    std::vector<std::complex<double>> mTwiddles; // e^(-2 pi i k / size), k < size / 2
    std::vector<std::size_t> mReversed;          // bit-reversal permutation
};

} // namespace calvento::companion
