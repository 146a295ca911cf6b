#include "host/audio/Dither.h"

namespace calvento::host
{
namespace
{

constexpr uint64_t kSeed = 0x43616C76656E746FULL;

} // namespace

TpdfDither::TpdfDither(int bits)
    : mStep(1.0f / static_cast<float>(uint32_t{1} << (bits - 1))), mState(kSeed)
{
}

// splitmix64.
uint64_t TpdfDither::next()
{
    uint64_t z = (mState += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

const float* TpdfDither::apply(const float* samples, size_t count)
{
    if (mBuffer.size() < count)
    {
        mBuffer.resize(count);
    }
    // Two 24-bit uniform values per sample: their difference times 2^-24 steps is exact in
    // float, so only the one addition rounds, the same way everywhere.
    const float scale = mStep * (1.0f / 16777216.0f);
    for (size_t i = 0; i < count; ++i)
    {
        const uint64_t r = next();
        const auto a = static_cast<int32_t>(r & 0xFFFFFF);
        const auto b = static_cast<int32_t>((r >> 32) & 0xFFFFFF);
        mBuffer[i] = samples[i] + static_cast<float>(a - b) * scale;
    }
    return mBuffer.data();
}

} // namespace calvento::host
