#pragma once

// The formats libsndfile reads and writes, in the host's words (native builds).

#include <string>

namespace calvento::host
{

// "WAV, Signed 16 bit PCM", "FLAC, ...": the container and the sample format.
std::string DescribeSndfileFormat(int format);

} // namespace calvento::host
