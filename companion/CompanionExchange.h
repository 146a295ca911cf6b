#pragma once

// Processing one exchange file in place, as a process request asks.

#include "companion/CompanionRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace calvento::companion
{

// Longest exchange file processed: 2^28 frames (1 GiB of samples).
constexpr std::uint64_t kMaxExchangeFrames = std::uint64_t{1} << 28;

// Deliberate faults in the file written back, for tests of a plug-in's checks.
enum class FileFault
{
    None,
    WrongHeader,   // the header claims two channels
    OneFrameShort, // one frame fewer than was read (none when there were none)
};

struct ExchangeOutcome
{
    bool done = false;
    std::size_t frames = 0; // frames written back
    std::string reason;     // why the request was refused or failed
};

// Checks the request's path (ExchangePath.h) against `profileFolder`, opens the file
// (ExchangeFile.h), reads it as mono 32-bit float WAV, processes its samples
// (ProcessSamples), writes them back under the plain 44-byte header and cuts the file to
// that length. A refusal touches nothing; the file changes only once all processing has
// succeeded. The caller serialises calls that may name the same file. `pauseMilliseconds`
// makes a slow job for tests: the pause falls between reading the samples and writing the
// result, as in a companion that works for a while on audio it has read.
// `dropAbandoned`: a job whose client has gone (ClientClaimOf, ExchangeFile.h) before its
// samples are read or before its result is written is given up: the file is not processed,
// only touched, so that the plug-in sees the job settled.
ExchangeOutcome ProcessExchangeFile(const ProcessRequest& request, const std::string& profileFolder,
                                    FileFault fault, std::uint32_t pauseMilliseconds = 0,
                                    bool dropAbandoned = false);

} // namespace calvento::companion
