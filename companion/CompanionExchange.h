#pragma once

// Processing one exchange file in place, as a process request asks.

#include "companion/CompanionRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace calvento::companion
{

// Longest exchange file processed: the most frames whose plain header's RIFF size (36 + data
// bytes) still fits its 32 bits, 1 073 741 814 frames, just under 4 GiB of samples (6 hours
// 12 minutes at 48 kHz). The file is streamed, so memory does not grow with the length.
constexpr std::uint64_t kMaxExchangeFrames = (std::uint64_t{0xFFFFFFFF} - 36) / 4;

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
// block by block (ProcessStream, CompanionStream.h), writing each processed block back behind
// the reading, then the plain 44-byte header, and cuts the file to that length. A refusal
// touches nothing; the file changes only once the request, the file and its settings have
// been checked and the passes that only read (a mean, a peak) are done. A read or write
// failure after that may leave the file half processed; the request is then refused, so the
// plug-in does not use the file. The caller serialises calls that may name the same file.
// `pauseMilliseconds` makes a slow job for tests: the pause falls between reading the first
// samples and writing the first result, as in a companion that works for a while on audio it
// has read. `dropAbandoned`: a job whose client has gone (ClientClaimOf, ExchangeFile.h)
// before its samples are read or before its first result is written is given up: the file
// is not processed, only touched, so that the plug-in sees the job settled.
ExchangeOutcome ProcessExchangeFile(const ProcessRequest& request, const std::string& profileFolder,
                                    FileFault fault, std::uint32_t pauseMilliseconds = 0,
                                    bool dropAbandoned = false);

} // namespace calvento::companion
