#pragma once

// The exchange file's WAV layout as the companion reads and writes it.
//
// Reading is tolerant of what WAV writers commonly produce: "RIFF"/"riff", "WAVE"/"wave",
// "fmt "/"FMT ", "data"/"DATA", other chunks before the format chunk and between it and the
// data chunk (at most 16 chunks in all; each skipped by its stated size), a format chunk
// longer than 16 bytes. Writing always produces the plain 44-byte header: RIFF, WAVE, a
// 16-byte format chunk, the data chunk, all numbers little-endian.

#include "plugin/protocol/ExchangeNames.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace calvento::companion
{

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

struct WavLayout
{
    std::uint16_t formatTag = 0; // for an extensible format chunk, its sub-format's tag
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    std::uint16_t bitsPerSample = 0;
    std::uint64_t dataOffset = 0; // first sample byte
    std::uint64_t dataBytes = 0;  // the data chunk's stated size
};

// Reads `length` bytes at `offset`; false when they are not all there.
using ByteReader = std::function<bool(std::uint64_t offset, void* data, std::size_t length)>;

// Finds the format and data chunks of a file of `fileSize` bytes. Returns an empty text, or
// why the file is not a WAV file whose data lies within the file.
std::string ReadWavLayout(const ByteReader& read, std::uint64_t fileSize, WavLayout& layout);

// Empty when the layout is one channel of 32-bit IEEE float samples at a positive rate.
std::string CheckFloatMono(const WavLayout& layout);

// The 44-byte header for `frames` frames of `channels` channels of 32-bit float samples.
std::array<unsigned char, kExchangeHeaderSize>
FloatWavHeader(std::uint32_t sampleRate, std::uint16_t channels, std::uint32_t frames);

} // namespace calvento::companion
