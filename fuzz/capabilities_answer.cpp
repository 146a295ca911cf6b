// Feeds bytes to the parameters answer reader twice, each time from a buffer of exactly the
// answer's length: the input as it is, and an answer assembled from its first bytes, each one
// choosing a piece of the grammar (keys, separators, list ends, short and overlong names,
// numbers), so that the keys and ends meet in every order. Afterwards every count must lie
// within its slots, every name must end inside its slot, and the highest frequency must be a
// number no higher than half the sample rate.

#include "plugin/link/CapabilitiesAnswer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace
{

using calvento::AppCapabilities;

const std::string kPieces[] = {
    "{",
    "}",
    "\"version\":\"",
    "\"tools\":[\"",
    "\"presets\":[[",
    "\"rangeMax\":",
    "\",\"",
    "\"]",
    "],[",
    "]]",
    "\"",
    "[",
    "]",
    ",",
    "A",
    "\xC3\xA9",
    std::string(97, 'n'),
    std::string(150, 'l'),
    "20000",
    "96000.5",
    "1e400",
    "nan",
    " ",
    "0x1p4",
};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];
// Enough pieces to pass every limit of the record (tools, presets, name lengths).
constexpr std::size_t kMostAssembledPieces = 1024;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool EndsInSlot(const char* slot, std::size_t size)
{
    return std::memchr(slot, '\0', size) != nullptr;
}

void Parse(const std::string& answer, float sampleRate)
{
    static AppCapabilities* record = new AppCapabilities();
    std::unique_ptr<char[]> exact(new char[answer.size() + 1]);
    std::memcpy(exact.get(), answer.data(), answer.size());
    calvento::ParseCapabilitiesAnswer(exact.get(), answer.size(), sampleRate, *record);

    Check(record->toolCount >= 0 && record->toolCount <= AppCapabilities::kMaxTools);
    Check(EndsInSlot(record->version, AppCapabilities::kVersionSize));
    for (int tool = 0; tool < AppCapabilities::kMaxTools; ++tool)
    {
        const int count = record->presetCounts[tool];
        Check(count >= 0 && count <= AppCapabilities::kMaxPresets);
        Check(tool < record->toolCount || count == 0);
        if (tool < record->toolCount)
            Check(EndsInSlot(record->toolNames[tool], AppCapabilities::kNameSize));
        for (int preset = 0; preset < count; ++preset)
            Check(EndsInSlot(record->presetNames[tool][preset], AppCapabilities::kNameSize));
    }
    Check(!std::isnan(record->rangeMax) && record->rangeMax <= sampleRate * 0.5f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const float sampleRate = size > 0 && data[0] % 2 == 0 ? 44100.0f : 192000.0f;
    Parse(std::string(reinterpret_cast<const char*>(data), size), sampleRate);

    std::string assembled;
    for (std::size_t i = 0; i < size && i < kMostAssembledPieces; ++i)
        assembled += kPieces[data[i] % kPieceCount];
    Parse(assembled, sampleRate);
    return 0;
}
