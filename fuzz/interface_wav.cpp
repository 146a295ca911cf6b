// Feeds arbitrary bytes to the exchange file's header reader as a processed file, then reads
// the samples that the header promises (bounded), as the render pass would.

#include "plugin/exchange/InterfaceWav.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the expected frame count, so that some inputs pass the check.
    const std::int64_t frames = size > 0 ? data[0] % 16 : 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    for (float rate : {44100.0f, 48000.0f})
    {
        std::istringstream in(bytes);
        if (calvento::ReadInterfaceHeader(in, calvento::InterfaceFormat{1, rate}, frames) == 0)
        {
            std::vector<float> samples(static_cast<std::size_t>(frames));
            in.read(reinterpret_cast<char*>(samples.data()),
                    static_cast<std::streamsize>(samples.size() * sizeof(float)));
        }
    }
    return 0;
}
