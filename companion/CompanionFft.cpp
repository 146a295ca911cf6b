/*
 * Computes an in-place complex FFT and its inverse for convolution, with real and imaginary parts
 * in separate arrays. The forward transform takes natural order and leaves the spectrum
 * bit-reversed; the inverse takes that order and returns natural order, so no reordering pass is
 * needed as long as spectra are only multiplied bin by bin. Both read twiddle tables filled once
 * by the constructor. The size must be a power of two and at least 4.
 */
#include "companion/CompanionFft.h"

#include "companion/CompanionTrig.h"

namespace calvento::companion
{

ConvolutionFft::ConvolutionFft(std::size_t size) : mSize(size), mCos(size), mSin(size)
{
    for (std::size_t half = size / 2; half >= 1; half /= 2)
    {
        // The stages' twiddles lie end to end, the largest stage first: for size 8, half 4 starts
        // at 0, half 2 at 4 and half 1 at 6. Both transforms use the same offset formula.
        const std::size_t offset = size - 2 * half;
        for (std::size_t k = 0; k < half; ++k)
        {
            double sine = 0.0;
            double cosine = 1.0;
            SinCosOfTurns(static_cast<double>(k) / static_cast<double>(2 * half), sine, cosine);
            mCos[offset + k] = cosine;
            // The minus sign gives the forward direction: with half 4 and k 2 the angle is a
            // quarter turn, and the stored twiddle is -i.
            mSin[offset + k] = -sine;
        }
    }
}

void ConvolutionFft::forward(double* re, double* im) const
{
    const std::size_t n = mSize;
    // Stops before half 2, because the last two stages need no table; for size 4 this loop does
    // not run at all.
    for (std::size_t half = n / 2; half >= 4; half /= 2)
    {
        // The __restrict pointers promise the compiler that the ranges do not overlap, so re and
        // im must be separate arrays.
        const double* __restrict wc = mCos.data() + (n - 2 * half);
        const double* __restrict ws = mSin.data() + (n - 2 * half);
        for (std::size_t start = 0; start < n; start += 2 * half)
        {
            double* __restrict ar = re + start;
            double* __restrict ai = im + start;
            double* __restrict br = re + start + half;
            double* __restrict bi = im + start + half;
            for (std::size_t k = 0; k < half; ++k)
            {
                const double xr = ar[k];
                const double xi = ai[k];
                const double yr = br[k];
                const double yi = bi[k];
                ar[k] = xr + yr;
                ai[k] = xi + yi;
                // The difference is taken from the saved copies, as ar and ai have already been
                // overwritten with the sums.
                const double dr = xr - yr;
                const double di = xi - yi;
                br[k] = dr * wc[k] - di * ws[k];
                bi[k] = dr * ws[k] + di * wc[k];
            }
        }
    }
    // The last two stages: twiddles 1 and -i, then 1.
    for (std::size_t start = 0; start < n; start += 4)
    {
        double* r = re + start;
        double* i = im + start;
        const double r0 = r[0] + r[2];
        const double i0 = i[0] + i[2];
        const double r2 = r[0] - r[2];
        const double i2 = i[0] - i[2];
        const double r1 = r[1] + r[3];
        const double i1 = i[1] + i[3];
        const double r3 = i[1] - i[3]; // (a - b) times -i
        const double i3 = r[3] - r[1];
        // The outputs are stored bit-reversed: for size 4, slot 1 receives bin 2 and slot 2
        // receives bin 1.
        r[0] = r0 + r1;
        i[0] = i0 + i1;
        r[1] = r0 - r1;
        i[1] = i0 - i1;
        r[2] = r2 + r3;
        i[2] = i2 + i3;
        r[3] = r2 - r3;
        i[3] = i2 - i3;
    }
}

void ConvolutionFft::inverse(double* re, double* im) const
{
    // Nothing is divided by the size: four ones become 4, 0, 0, 0 going forward and four 4s coming
    // back. The caller has to supply the factor 1 / size, as BandFilter does in its response.
    const std::size_t n = mSize;
    // The first two stages: twiddles 1, then 1 and +i.
    for (std::size_t start = 0; start < n; start += 4)
    {
        double* r = re + start;
        double* i = im + start;
        const double r0 = r[0] + r[1];
        const double i0 = i[0] + i[1];
        const double r1 = r[0] - r[1];
        const double i1 = i[0] - i[1];
        const double r2 = r[2] + r[3];
        const double i2 = i[2] + i[3];
        const double r3 = i[3] - i[2]; // (a - b) times +i
        const double i3 = r[2] - r[3];
        r[0] = r0 + r2;
        i[0] = i0 + i2;
        r[2] = r0 - r2;
        i[2] = i0 - i2;
        r[1] = r1 + r3;
        i[1] = i1 + i3;
        r[3] = r1 - r3;
        i[3] = i1 - i3;
    }
    // The stages run in the opposite order to forward, from small to large. The twiddle is applied
    // before the sum and difference, where forward applies it after, so each stage undoes its
    // counterpart up to a factor of 2.
    for (std::size_t half = 4; half < n; half *= 2)
    {
        const double* __restrict wc = mCos.data() + (n - 2 * half);
        const double* __restrict ws = mSin.data() + (n - 2 * half);
        for (std::size_t start = 0; start < n; start += 2 * half)
        {
            double* __restrict ar = re + start;
            double* __restrict ai = im + start;
            double* __restrict br = re + start + half;
            double* __restrict bi = im + start + half;
            for (std::size_t k = 0; k < half; ++k)
            {
                // b times the conjugate twiddle.
                const double tr = br[k] * wc[k] + bi[k] * ws[k];
                const double ti = bi[k] * wc[k] - br[k] * ws[k];
                const double xr = ar[k];
                const double xi = ai[k];
                ar[k] = xr + tr;
                ai[k] = xi + ti;
                br[k] = xr - tr;
                bi[k] = xi - ti;
            }
        }
    }
}

} // namespace calvento::companion
