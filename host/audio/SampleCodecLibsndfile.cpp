// The conversions that give libsndfile's values for integer samples written with clipping on,
// over whole pieces (AVX2, SSSE3 or SSE2, chosen at run time).
#include "host/audio/SampleCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
// Functions built for SSSE3 and AVX2 and chosen at run time.
#define CALVENTO_SSSE3 1
#include <immintrin.h>
#include <tmmintrin.h>
#endif
#endif

namespace calvento::host
{
namespace
{

constexpr float kPcm32Scale = 2147483648.0f;
// The largest float below 2^31: its 32-bit integer keeps 0x7FFFFF in its top 24 bits.
constexpr float kPcm32Highest = 2147483520.0f;

int32_t RoundToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value)); // NaN gives INT32_MIN
#else
    return std::isnan(value) ? INT32_MIN : static_cast<int32_t>(std::lrintf(value));
#endif
}

// libsndfile's rule for integer samples written with clipping: scaled to 32 bits, clipped,
// rounded to nearest (even), and the top bits kept; NaN gives the lowest value (std::min
// and std::max hand back their first argument when a comparison fails).
int32_t ToPcm32(float sample)
{
    return RoundToInt(std::max(std::min(sample * kPcm32Scale, kPcm32Highest), -kPcm32Scale));
}

#if defined(__SSE2__)
// Four samples scaled, clipped and rounded as ToPcm32 does. The operands' order keeps NaN,
// which converts to the lowest value.
__m128i ToPcm32x4(const float* samples)
{
    const __m128 value = _mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(kPcm32Scale));
    const __m128 clipped =
        _mm_max_ps(_mm_set1_ps(-kPcm32Scale), _mm_min_ps(_mm_set1_ps(kPcm32Highest), value));
    return _mm_cvtps_epi32(clipped);
}
#endif

#if defined(CALVENTO_SSSE3)
// Eight samples scaled, clipped and rounded as ToPcm32 does.
__attribute__((target("avx2"), always_inline)) inline __m256i ToPcm32x8(const float* samples)
{
    const __m256 value = _mm256_mul_ps(_mm256_loadu_ps(samples), _mm256_set1_ps(kPcm32Scale));
    const __m256 clipped = _mm256_max_ps(_mm256_set1_ps(-kPcm32Scale),
                                         _mm256_min_ps(_mm256_set1_ps(kPcm32Highest), value));
    return _mm256_cvtps_epi32(clipped);
}

__attribute__((target("avx2"))) size_t EncodePcm16Avx2(const float* samples, unsigned char* bytes,
                                                       size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        // The pack works within each 128-bit half; the permutation puts the halves in order.
        const __m256i packed =
            _mm256_packs_epi32(_mm256_srai_epi32(ToPcm32x8(samples + i), 16),
                               _mm256_srai_epi32(ToPcm32x8(samples + i + 8), 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 2 * i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}
#endif

} // namespace

void EncodePcm16LikeLibsndfile(const float* samples, unsigned char* bytes, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = EncodePcm16Avx2(samples, bytes, count);
    }
#endif
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8)
    {
        const __m128i pcm = _mm_packs_epi32(_mm_srai_epi32(ToPcm32x4(samples + i), 16),
                                            _mm_srai_epi32(ToPcm32x4(samples + i + 4), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * i), pcm);
    }
#endif
    for (; i < count; ++i)
    {
        const int32_t pcm = ToPcm32(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(pcm >> 16);
        bytes[2 * i + 1] = static_cast<unsigned char>(pcm >> 24);
    }
}

namespace
{

#if defined(CALVENTO_SSSE3)
__attribute__((target("ssse3"))) size_t EncodePcm24Ssse3(const float* samples, unsigned char* bytes,
                                                         size_t count)
{
    const __m128i topBytes = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    size_t i = 0;
    // Four samples into 12 bytes of a 16-byte store, while the store stays in the buffer; the
    // next four overwrite the 4 bytes beyond.
    for (; i + 6 <= count; i += 4)
    {
        const __m128i packed = _mm_shuffle_epi8(ToPcm32x4(samples + i), topBytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * i), packed);
    }
    return i;
}
#endif

#if defined(CALVENTO_SSSE3)
__attribute__((target("avx2"))) size_t EncodePcm24Avx2(const float* samples, unsigned char* bytes,
                                                       size_t count)
{
    const __m256i topBytes =
        _mm256_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1, 1, 2, 3, 5, 6, 7,
                         9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    size_t i = 0;
    // Each half's four samples into 12 bytes of a 16-byte store, the second half's store
    // overwriting the first's 4 bytes beyond, while the stores stay in the buffer.
    for (; i + 10 <= count; i += 8)
    {
        const __m256i packed = _mm256_shuffle_epi8(ToPcm32x8(samples + i), topBytes);
        unsigned char* at = bytes + 3 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12), _mm256_extracti128_si256(packed, 1));
    }
    return i;
}
#endif

} // namespace

void EncodePcm24LikeLibsndfile(const float* samples, unsigned char* bytes, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = EncodePcm24Avx2(samples, bytes, count);
    }
    if (HasSsse3())
    {
        i += EncodePcm24Ssse3(samples + i, bytes + 3 * i, count - i);
    }
#endif
    for (; i < count; ++i)
    {
        const int32_t pcm = ToPcm32(samples[i]);
        bytes[3 * i] = static_cast<unsigned char>(pcm >> 8);
        bytes[3 * i + 1] = static_cast<unsigned char>(pcm >> 16);
        bytes[3 * i + 2] = static_cast<unsigned char>(pcm >> 24);
    }
}

// The built-in WAV layer's samples converted as libsndfile converts them (reading with
// normalisation, writing with clipping on), so that a WAV file written through that layer
// holds the audio bytes a file written through libsndfile holds.
void EncodeLikeLibsndfile(WavEncoding encoding, const float* samples, unsigned char* bytes,
                          size_t count)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        for (size_t i = 0; i < count; ++i)
        {
            bytes[i] = static_cast<unsigned char>((ToPcm32(samples[i]) >> 24) + 128);
        }
        return;
    case WavEncoding::Pcm16:
        EncodePcm16LikeLibsndfile(samples, bytes, count);
        return;
    case WavEncoding::Pcm24:
        EncodePcm24LikeLibsndfile(samples, bytes, count);
        return;
    case WavEncoding::Pcm32:
        for (size_t i = 0; i < count; ++i)
        {
            const float scaled = samples[i] * kPcm32Scale;
            const int32_t value = scaled >= kPcm32Scale    ? INT32_MAX
                                  : scaled <= -kPcm32Scale ? INT32_MIN
                                                           : RoundToInt(scaled);
            const auto bits = static_cast<uint32_t>(value);
            for (int b = 0; b < 4; ++b)
            {
                bytes[4 * i + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
            }
        }
        return;
    case WavEncoding::Float32:
        std::memcpy(bytes, samples, count * sizeof(float));
        return;
    case WavEncoding::Float64:
        for (size_t i = 0; i < count; ++i)
        {
            const double value = samples[i];
            std::memcpy(bytes + 8 * i, &value, sizeof value);
        }
        return;
    }
}

} // namespace calvento::host
