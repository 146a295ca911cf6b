#include "host/audio/PcmDecode.h"

#include <cstdint>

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

constexpr float kPcm16Scale = 32768.0f;
constexpr float kPcm32Scale = 2147483648.0f;

#if defined(CALVENTO_SSSE3)
// Eight samples a step where SSE2 takes four: half the instructions of the loops below.
__attribute__((target("avx2"))) size_t DecodePcm16Avx2(const unsigned char* bytes, float* samples,
                                                       size_t count)
{
    const __m256 scale = _mm256_set1_ps(1.0f / kPcm16Scale);
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
        _mm256_storeu_ps(samples + i,
                         _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(pcm)), scale));
    }
    return i;
}
#endif

// The 24 bits go to the top of a 32-bit integer, which is scaled to -1..1.
#if defined(CALVENTO_SSSE3)
__attribute__((target("ssse3"))) size_t DecodePcm24Ssse3(const unsigned char* bytes, float* samples,
                                                         size_t count)
{
    const __m128 scale = _mm_set1_ps(1.0f / kPcm32Scale);
    const __m128i toTop = _mm_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    size_t i = 0;
    // Four samples from a 16-byte load (12 bytes used), while the load stays in the buffer.
    for (; i + 6 <= count; i += 4)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 3 * i));
        const __m128i pcm = _mm_shuffle_epi8(v, toTop);
        _mm_storeu_ps(samples + i, _mm_mul_ps(_mm_cvtepi32_ps(pcm), scale));
    }
    return i;
}
#endif

#if defined(CALVENTO_SSSE3)
__attribute__((target("avx2"))) size_t DecodePcm24Avx2(const unsigned char* bytes, float* samples,
                                                       size_t count)
{
    const __m256 scale = _mm256_set1_ps(1.0f / kPcm32Scale);
    const __m256i toTop = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1,
                                           0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11);
    size_t i = 0;
    // Four samples from each 16-byte half (12 bytes used), while the loads stay in the buffer.
    for (; i + 10 <= count; i += 8)
    {
        const unsigned char* at = bytes + 3 * i;
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
        const __m256i pcm = _mm256_shuffle_epi8(v, toTop);
        _mm256_storeu_ps(samples + i, _mm256_mul_ps(_mm256_cvtepi32_ps(pcm), scale));
    }
    return i;
}
#endif

} // namespace

bool HasAvx2()
{
#if defined(CALVENTO_SSSE3)
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

// 24-bit samples move with byte shuffles, which need SSSE3.
bool HasSsse3()
{
#if defined(CALVENTO_SSSE3)
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
#else
    return false;
#endif
}

void DecodePcm16(const unsigned char* bytes, float* samples, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = DecodePcm16Avx2(bytes, samples, count);
    }
#endif
#if defined(__SSE2__)
    const __m128 scale = _mm_set1_ps(1.0f / kPcm16Scale);
    for (; i + 8 <= count; i += 8)
    {
        const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 2 * i));
        const __m128i low = _mm_srai_epi32(_mm_unpacklo_epi16(pcm, pcm), 16);
        const __m128i high = _mm_srai_epi32(_mm_unpackhi_epi16(pcm, pcm), 16);
        _mm_storeu_ps(samples + i, _mm_mul_ps(_mm_cvtepi32_ps(low), scale));
        _mm_storeu_ps(samples + i + 4, _mm_mul_ps(_mm_cvtepi32_ps(high), scale));
    }
#endif
    for (; i < count; ++i)
    {
        const auto value = static_cast<int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
        samples[i] = static_cast<float>(value) * (1.0f / kPcm16Scale);
    }
}

void DecodePcm24(const unsigned char* bytes, float* samples, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = DecodePcm24Avx2(bytes, samples, count);
    }
    if (HasSsse3())
    {
        i += DecodePcm24Ssse3(bytes + 3 * i, samples + i, count - i);
    }
#endif
    for (; i < count; ++i)
    {
        const unsigned char* p = bytes + 3 * i;
        const auto value = static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 |
                                                static_cast<uint32_t>(p[1]) << 16 |
                                                static_cast<uint32_t>(p[2]) << 24);
        samples[i] = static_cast<float>(value) * (1.0f / kPcm32Scale);
    }
}

} // namespace calvento::host
