#include "host/audio/SampleCodec.h"

#include <algorithm>
#include <cmath>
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

#if defined(__SSE2__) || defined(_M_X64)
// x86: little-endian, with SSE2 everywhere.
#define CALVENTO_WAV_SSE2 1
#include <emmintrin.h>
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

#if defined(CALVENTO_SSSE3)
// Eight samples scaled, NaN to 0, clipped and rounded to nearest even (the conversion's mode);
// each lane of `lanes` counted up for its sample when that one lies beyond full scale (the
// comparison's mask of -1 is subtracted; a NaN compares false).
__attribute__((target("avx2"))) inline __m256i QuantizePcm16X8(const float* samples, __m256i& lanes)
{
    const __m256 sample = _mm256_loadu_ps(samples);
    const __m256 magnitude =
        _mm256_and_ps(sample, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    lanes = _mm256_sub_epi32(
        lanes, _mm256_castps_si256(_mm256_cmp_ps(magnitude, _mm256_set1_ps(1.0f), _CMP_GT_OQ)));
    const __m256 value = _mm256_mul_ps(sample, _mm256_set1_ps(kPcm16Scale));
    const __m256 number = _mm256_and_ps(value, _mm256_cmp_ps(value, value, _CMP_ORD_Q));
    return _mm256_cvtps_epi32(
        _mm256_min_ps(_mm256_max_ps(number, _mm256_set1_ps(-32768.0f)), _mm256_set1_ps(32767.0f)));
}

// Sixteen samples a step where the SSE2 loop below takes eight, by the same rules, the samples
// beyond full scale added to `beyond`. Answers where it stopped.
__attribute__((target("avx2"))) size_t EncodePcm16Avx2(const float* samples, unsigned char* p,
                                                       size_t count, size_t& beyond)
{
    __m256i lanes = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        // The pack works within 128-bit halves: the permute puts the samples back in order.
        const __m256i packed = _mm256_packs_epi32(QuantizePcm16X8(samples + i, lanes),
                                                  QuantizePcm16X8(samples + i + 8, lanes));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p + 2 * i),
                            _mm256_permute4x64_epi64(packed, 0xD8));
    }
    int32_t counts[8];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(counts), lanes);
    for (int32_t lane : counts)
        beyond += static_cast<size_t>(lane);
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

// Integer sample from a float, rounded to nearest and clipped to the format's range.
int64_t Quantize(float value, double scale, int64_t low, int64_t high)
{
    if (std::isnan(value))
    {
        return 0;
    }
    double scaled = std::nearbyint(static_cast<double>(value) * scale);
    if (scaled <= static_cast<double>(low))
    {
        return low;
    }
    if (scaled >= static_cast<double>(high))
    {
        return high;
    }
    return static_cast<int64_t>(scaled);
}

// The sample conversions, over whole pieces. Each gives the values of the per-sample rules
// (Quantize when writing) exactly: scaling by a power of two is exact in float as in
// double, clipping to whole bounds before rounding gives what rounding before clipping
// gives, and the SSE conversion rounds to nearest even as nearbyint does.

#if defined(CALVENTO_WAV_SSE2)
// Each lane of `lanes` counted up for its sample when that one lies beyond full scale
// (magnitude above 1; a NaN compares false): the comparison's mask of -1 is subtracted.
__m128i CountBeyondX4(__m128 sample, __m128i lanes)
{
    const __m128 magnitude = _mm_and_ps(sample, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
    return _mm_sub_epi32(lanes, _mm_castps_si128(_mm_cmpgt_ps(magnitude, _mm_set1_ps(1.0f))));
}

// The count a run's lanes hold.
size_t LanesCount(__m128i lanes)
{
    int32_t counts[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(counts), lanes);
    return static_cast<size_t>(int64_t{counts[0]} + counts[1] + counts[2] + counts[3]);
}

// Four samples scaled, rounded and clipped to low..high (whole numbers a float holds); NaN
// gives 0. The samples beyond full scale are counted in `beyond`.
__m128i QuantizeX4(const float* samples, float scale, float low, float high, __m128i& beyond)
{
    const __m128 sample = _mm_loadu_ps(samples);
    beyond = CountBeyondX4(sample, beyond);
    const __m128 value = _mm_mul_ps(sample, _mm_set1_ps(scale));
    const __m128 number = _mm_and_ps(value, _mm_cmpord_ps(value, value)); // NaN to 0
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(number, _mm_set1_ps(low)), _mm_set1_ps(high)));
}

// 32-bit samples: 2^31 - 1 is no float, so values clipped to 2^31 (which the conversion
// turns into INT32_MIN) become INT32_MAX.
__m128i QuantizePcm32X4(const float* samples, __m128i& beyond)
{
    const __m128 sample = _mm_loadu_ps(samples);
    beyond = CountBeyondX4(sample, beyond);
    const __m128 value = _mm_mul_ps(sample, _mm_set1_ps(2147483648.0f));
    const __m128 number = _mm_and_ps(value, _mm_cmpord_ps(value, value));
    const __m128 top = _mm_set1_ps(2147483648.0f);
    const __m128i converted =
        _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(number, _mm_set1_ps(-2147483648.0f)), top));
    return _mm_xor_si128(converted, _mm_castps_si128(_mm_cmpge_ps(number, top)));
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

int BitsOf(WavEncoding encoding)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        return 8;
    case WavEncoding::Pcm16:
        return 16;
    case WavEncoding::Pcm24:
        return 24;
    case WavEncoding::Pcm32:
        return 32;
    case WavEncoding::Float32:
        return 32;
    case WavEncoding::Float64:
        return 64;
    }
    return 0;
}

bool IsFloat(WavEncoding encoding)
{
    return encoding == WavEncoding::Float32 || encoding == WavEncoding::Float64;
}

bool FloatsAsStored(WavEncoding encoding)
{
#if defined(CALVENTO_WAV_SSE2)
    return encoding == WavEncoding::Float32;
#else
    (void)encoding;
    return false;
#endif
}

void DecodeWavSamples(WavEncoding encoding, const unsigned char* p, float* samples, size_t count)
{
    size_t i = 0;
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        for (; i < count; ++i)
        {
            samples[i] = static_cast<float>(static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
        }
        break;
    case WavEncoding::Pcm16:
        DecodePcm16(p, samples, count);
        break;
    case WavEncoding::Pcm24:
        DecodePcm24(p, samples, count);
        break;
    case WavEncoding::Pcm32:
        // int32 to float rounds to nearest even once, as int32 to double to float does.
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
            _mm_storeu_ps(samples + i,
                          _mm_mul_ps(_mm_cvtepi32_ps(pcm), _mm_set1_ps(1.0f / 2147483648.0f)));
        }
#endif
        for (; i < count; ++i)
        {
            samples[i] = static_cast<float>(
                static_cast<double>(static_cast<int32_t>(Le32(p + 4 * i))) / 2147483648.0);
        }
        break;
    case WavEncoding::Float32:
        for (; i < count; ++i)
        {
            uint32_t bitsValue = Le32(p + 4 * i);
            std::memcpy(&samples[i], &bitsValue, 4);
        }
        break;
    case WavEncoding::Float64:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 2 <= count; i += 2)
        {
            const __m128d value = _mm_loadu_pd(reinterpret_cast<const double*>(p + 8 * i));
            _mm_storel_pi(reinterpret_cast<__m64*>(samples + i), _mm_cvtpd_ps(value));
        }
#endif
        for (; i < count; ++i)
        {
            uint64_t bitsValue = Le64(p + 8 * i);
            double value;
            std::memcpy(&value, &bitsValue, 8);
            samples[i] = static_cast<float>(value);
        }
        break;
    }
}

namespace
{

// Samples beyond full scale, one at a time.
size_t CountBeyondScalar(const float* samples, size_t count)
{
    size_t beyond = 0;
    for (size_t i = 0; i < count; ++i)
        beyond += std::fabs(samples[i]) > 1.0f ? 1 : 0;
    return beyond;
}

// EncodeWavSamples over at most kEncodeRun samples, so that no lane count overflows.
constexpr size_t kEncodeRun = size_t{1} << 30;

size_t EncodeRun(WavEncoding encoding, const float* samples, unsigned char* p, size_t count)
{
    size_t i = 0;
    size_t tail = 0;       // where an integer encoding's one-at-a-time samples begin
    size_t wideBeyond = 0; // counted by an AVX2 loop
#if defined(CALVENTO_WAV_SSE2)
    __m128i beyond = _mm_setzero_si128();
#endif
    switch (encoding)
    {
    case WavEncoding::Pcm8:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 16 <= count; i += 16)
        {
            const __m128i low =
                _mm_packs_epi32(QuantizeX4(samples + i, 128.0f, -128.0f, 127.0f, beyond),
                                QuantizeX4(samples + i + 4, 128.0f, -128.0f, 127.0f, beyond));
            const __m128i high =
                _mm_packs_epi32(QuantizeX4(samples + i + 8, 128.0f, -128.0f, 127.0f, beyond),
                                QuantizeX4(samples + i + 12, 128.0f, -128.0f, 127.0f, beyond));
            // -128..127 offset by 128: the sign bit flipped.
            const __m128i bytes = _mm_xor_si128(_mm_packs_epi16(low, high), _mm_set1_epi8(-128));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), bytes);
        }
#endif
        tail = i;
        for (; i < count; ++i)
        {
            p[i] = static_cast<unsigned char>(Quantize(samples[i], 128.0, -128, 127) + 128);
        }
        break;
    case WavEncoding::Pcm16:
#if defined(CALVENTO_SSSE3)
        if (HasAvx2())
        {
            i = EncodePcm16Avx2(samples, p, count, wideBeyond);
        }
#endif
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 8 <= count; i += 8)
        {
            const __m128i pcm =
                _mm_packs_epi32(QuantizeX4(samples + i, 32768.0f, -32768.0f, 32767.0f, beyond),
                                QuantizeX4(samples + i + 4, 32768.0f, -32768.0f, 32767.0f, beyond));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), pcm);
        }
#endif
        tail = i;
        for (; i < count; ++i)
        {
            PutLe16(p + 2 * i, static_cast<uint32_t>(Quantize(samples[i], 32768.0, -32768, 32767)));
        }
        break;
    case WavEncoding::Pcm24:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            alignas(16) int32_t pcm[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(pcm),
                            QuantizeX4(samples + i, 8388608.0f, -8388608.0f, 8388607.0f, beyond));
            for (int k = 0; k < 4; ++k)
            {
                const auto v = static_cast<uint32_t>(pcm[k]);
                p[3 * (i + k)] = static_cast<unsigned char>(v);
                p[3 * (i + k) + 1] = static_cast<unsigned char>(v >> 8);
                p[3 * (i + k) + 2] = static_cast<unsigned char>(v >> 16);
            }
        }
#endif
        tail = i;
        for (; i < count; ++i)
        {
            const uint32_t v =
                static_cast<uint32_t>(Quantize(samples[i], 8388608.0, -8388608, 8388607));
            p[3 * i] = static_cast<unsigned char>(v);
            p[3 * i + 1] = static_cast<unsigned char>(v >> 8);
            p[3 * i + 2] = static_cast<unsigned char>(v >> 16);
        }
        break;
    case WavEncoding::Pcm32:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i),
                             QuantizePcm32X4(samples + i, beyond));
        }
#endif
        tail = i;
        for (; i < count; ++i)
        {
            PutLe32(p + 4 * i, static_cast<uint32_t>(Quantize(samples[i], 2147483648.0,
                                                              -2147483648LL, 2147483647LL)));
        }
        break;
    case WavEncoding::Float32:
        for (; i < count; ++i)
        {
            uint32_t bitsValue;
            std::memcpy(&bitsValue, &samples[i], 4);
            PutLe32(p + 4 * i, bitsValue);
        }
        break;
    case WavEncoding::Float64:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 2 <= count; i += 2)
        {
            const __m128d value = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i))));
            _mm_storeu_pd(reinterpret_cast<double*>(p + 8 * i), value);
        }
#endif
        for (; i < count; ++i)
        {
            const double value = samples[i];
            uint64_t bitsValue;
            std::memcpy(&bitsValue, &value, 8);
            PutLe64(p + 8 * i, bitsValue);
        }
        break;
    }
    if (IsFloat(encoding))
    {
        return 0;
    }
    size_t beyondCount = wideBeyond;
#if defined(CALVENTO_WAV_SSE2)
    beyondCount += LanesCount(beyond);
#endif
    return beyondCount + CountBeyondScalar(samples + tail, count - tail);
}

} // namespace

size_t EncodeWavSamples(WavEncoding encoding, const float* samples, unsigned char* bytes,
                        size_t count)
{
    const size_t sampleBytes = static_cast<size_t>(BitsOf(encoding) / 8);
    size_t beyond = 0;
    for (size_t done = 0; done < count;)
    {
        const size_t now = count - done < kEncodeRun ? count - done : kEncodeRun;
        beyond += EncodeRun(encoding, samples + done, bytes + done * sampleBytes, now);
        done += now;
    }
    return beyond;
}

size_t CountBeyondFullScale(const float* samples, size_t count)
{
    size_t beyond = 0;
    size_t i = 0;
#if defined(CALVENTO_WAV_SSE2)
    while (count - i >= 8)
    {
        const size_t runEnd = i + std::min(kEncodeRun, (count - i) & ~size_t{7});
        __m128i lanes0 = _mm_setzero_si128();
        __m128i lanes1 = _mm_setzero_si128();
        for (; i < runEnd; i += 8)
        {
            lanes0 = CountBeyondX4(_mm_loadu_ps(samples + i), lanes0);
            lanes1 = CountBeyondX4(_mm_loadu_ps(samples + i + 4), lanes1);
        }
        beyond += LanesCount(_mm_add_epi32(lanes0, lanes1));
    }
#endif
    return beyond + CountBeyondScalar(samples + i, count - i);
}

} // namespace calvento::host
