// Feeds arbitrary bytes to the companion's reader of the exchange file that a peer names: the
// WAV layout reader over the bytes as the file, the mono float check, then (for short
// selections) the samples it finds through the processing with a tool picked by the input.

#include "companion/CompanionDsp.h"
#include "companion/CompanionTools.h"
#include "companion/CompanionWav.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

using namespace calvento::companion;

// Longest selection run through the processing, so that each input stays quick.
constexpr std::uint64_t kMaxProcessedFrames = 4096;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ByteReader read = [data, size](std::uint64_t offset, void* out, std::size_t length)
    {
        if (offset > size || length > size - offset)
            return false;
        if (length > 0)
            std::memcpy(out, data + offset, length);
        return true;
    };
    WavLayout layout;
    if (!ReadWavLayout(read, size, layout).empty() || !CheckFloatMono(layout).empty())
        return 0;
    if (layout.dataOffset > size || layout.dataBytes > size - layout.dataOffset)
        std::abort(); // accepted data must lie within the file

    const std::uint64_t frames = layout.dataBytes / 4;
    if (frames > kMaxProcessedFrames)
        return 0;
    std::vector<float> samples(static_cast<std::size_t>(frames));
    if (frames > 0 && !read(layout.dataOffset, samples.data(), samples.size() * 4))
        std::abort();

    // The last byte picks one tool and its preset; the band is the full band.
    const std::uint8_t pick = size > 0 ? data[size - 1] : 0;
    const std::size_t toolCount = ToolCatalogue().size();
    const std::size_t tool = pick % toolCount;
    ProcessSettings settings;
    settings.toolsOn.assign(tool + 1, false);
    settings.presets.assign(tool + 1, 0);
    settings.toolsOn[tool] = true;
    settings.presets[tool] =
        static_cast<int>((pick / toolCount) % ToolCatalogue()[tool].presets.size());
    settings.rangeLow = 0;
    settings.rangeHigh = static_cast<long>(layout.sampleRate / 2);
    const std::vector<float> before = samples;
    if (!ProcessSamples(samples, static_cast<double>(layout.sampleRate), settings).empty() ||
        samples.size() != before.size())
        std::abort();
    return 0;
}
