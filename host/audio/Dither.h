#pragma once

// TPDF dither for samples written to an integer format: before the samples are rounded, each
// gets the difference of two uniform random values of one step of the output's word length
// each. The noise comes from a fixed seed with integer arithmetic of our own, so the same
// input gives the same bytes on every system and in every run.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calvento::host
{

class TpdfDither
{
public:
    // `bits`: the output's word length (8, 16 or 24); the noise spans two of its steps.
    explicit TpdfDither(int bits);

    // The samples with the noise added, in file order; the noise goes on from one call to
    // the next. The result is valid until the next call.
    const float* apply(const float* samples, size_t count);

private:
    uint64_t next();

    float mStep; // one step of the output's word length, in float samples
    uint64_t mState;
    std::vector<float> mBuffer;
};

} // namespace calvento::host
