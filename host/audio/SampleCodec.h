#pragma once

// Samples between the bytes of a file and the host's floats, over whole pieces, with the widest
// vector instructions this processor has (chosen once at run time).

#include <cstddef>
#include <cstdint>

namespace calvento::host
{

// Little-endian integers in file bytes.
inline uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t Le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t Le64(const unsigned char* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

inline void PutLe16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

inline void PutLe32(unsigned char* p, uint32_t v)
{
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

inline void PutLe64(unsigned char* p, uint64_t v)
{
    PutLe32(p, static_cast<uint32_t>(v));
    PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// Little-endian integer samples to floats (AVX2, SSSE3 or SSE2). The values are exact and
// the same on every path: 16-bit samples scaled by 2^-15; 24-bit samples put at the top of a
// 32-bit integer and scaled by 2^-31. Both audio file layers read through these.
void DecodePcm16(const unsigned char* bytes, float* samples, size_t count);
void DecodePcm24(const unsigned char* bytes, float* samples, size_t count);

// Whether this processor runs AVX2 and SSSE3 code (false where no such code is built).
bool HasAvx2();
bool HasSsse3();

enum class WavEncoding : int
{
    Pcm8 = 1,
    Pcm16,
    Pcm24,
    Pcm32,
    Float32,
    Float64,
};
int BitsOf(WavEncoding encoding);
bool IsFloat(WavEncoding encoding);

// The built-in WAV layer's conversions, over whole pieces (SSE2 where there is SSE2). Each
// gives the values of the per-sample rules exactly: reading scales by a power of two; writing
// scales, rounds to nearest even and clips to the format's range, NaN giving 0. Writing
// answers how many of the samples lay beyond full scale (as CountBeyondFullScale counts
// them), counted on the way for the integer encodings; 0 for the float ones.
void DecodeWavSamples(WavEncoding encoding, const unsigned char* bytes, float* samples,
                      size_t count);
size_t EncodeWavSamples(WavEncoding encoding, const float* samples, unsigned char* bytes,
                        size_t count);

// How many of `count` samples lie beyond full scale: a magnitude above 1, infinities included;
// NaN is not (it is written as 0). An integer sample format clips them. [any thread]
size_t CountBeyondFullScale(const float* samples, size_t count);
// Float 32 samples as the file stores them are this machine's floats: no conversion.
bool FloatsAsStored(WavEncoding encoding);

} // namespace calvento::host
