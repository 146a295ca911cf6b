#pragma once

// A complex FFT of one power-of-two size for fast convolution, on split arrays (real parts
// and imaginary parts apart). The forward transform leaves the spectrum in bit-reversed
// order and the inverse takes it in that order, so a convolution (forward, multiply by a
// spectrum made the same way, inverse) never reorders anything. Neither direction scales.

#include <cstddef>
#include <vector>

namespace calvento::companion
{

class ConvolutionFft
{
public:
    // `size` must be a power of two, at least 4.
    explicit ConvolutionFft(std::size_t size);

    std::size_t size() const { return mSize; }

    // Natural order in, bit-reversed order out.
    void forward(double* re, double* im) const;
    // Bit-reversed order in, natural order out; inverse(forward(x)) is size() times x.
    void inverse(double* re, double* im) const;

private:
    std::size_t mSize;
    // e^(-2 pi i k / (2 h)) for k < h, for each stage of h butterflies apart (h from size / 2
    // down to 4), the stage of h at offset size - 2 h.
    std::vector<double> mCos;
    std::vector<double> mSin;
};

} // namespace calvento::companion
