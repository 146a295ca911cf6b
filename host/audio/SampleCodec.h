#pragma once

// Little-endian integer samples to floats, over whole pieces, with the widest vector
// instructions this processor has (AVX2, SSSE3, SSE2, chosen once at run time). The values are
// exact and the same on every path: 16-bit samples scaled by 2^-15; 24-bit samples put at the
// top of a 32-bit integer and scaled by 2^-31. Both audio file layers read through these.

#include <cstddef>

namespace calvento::host
{

void DecodePcm16(const unsigned char* bytes, float* samples, size_t count);
void DecodePcm24(const unsigned char* bytes, float* samples, size_t count);

// Whether this processor runs AVX2 and SSSE3 code (false where no such code is built).
bool HasAvx2();
bool HasSsse3();

} // namespace calvento::host
