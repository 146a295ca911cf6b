#pragma once

// The companion's processing of one channel streamed block by block: memory stays the same
// whatever the signal's length (about 2 MB with a band, 0.25 MB without).
//
// The tools that need the whole signal first (subtracting the mean, peak normalising) take a
// pass of their own over the signal before the pass that writes: the signal is read once more
// for each of them, with the band split again each time. The samples are written back in
// place, each block only once every read it still needs is done, so the storage may be the
// one the samples were read from.

#include "companion/CompanionRequest.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace calvento::companion
{

// Where one channel's samples are read from and written to, by sample index.
class SampleStorage
{
public:
    virtual ~SampleStorage() = default;
    // Exactly `count` samples from sample `first`; false when that fails.
    virtual bool read(std::uint64_t first, float* samples, std::size_t count) = 0;
    virtual bool write(std::uint64_t first, const float* samples, std::size_t count) = 0;
};

// Called once before the first write (also when nothing is written); a non-empty text stops
// the processing with that text before anything is written.
using BeforeWriting = std::function<std::string()>;

// Processes `frames` samples at `sampleRate` Hz with the settings (CompanionDsp.h says what
// they mean). Returns an empty text on success, or why not: the settings' own refusal
// (nothing read or written), the hook's text, or a read or write failure ("reading the
// input's samples failed", "writing the processed file failed"; the samples may then be half
// written). With no tool switched on the samples are copied unchanged.
std::string ProcessStream(SampleStorage& storage, std::uint64_t frames, double sampleRate,
                          const ProcessSettings& settings,
                          const BeforeWriting& beforeWriting = BeforeWriting());

} // namespace calvento::companion
