#pragma once

// RIFF WAVE files with PCM 8, 16, 24 or 32-bit or IEEE float 32 or 64-bit samples, plain or
// WAVE_FORMAT_EXTENSIBLE: what the built-in reader (WavReader.h) and writer (WavWriter.h)
// share. The Windows build of the offline host reads and writes audio through them; native
// builds use libsndfile for the samples and the built-in layer for WAV metadata.

#include "host/audio/AudioFile.h"
#include "host/audio/SampleCodec.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace calvento::host
{

// AudioInfo::format of a WAV file: the encoding, plus kWavExtensibleFlag when the file
// used WAVE_FORMAT_EXTENSIBLE (the writer then keeps that form and the channel mask).
constexpr int kWavExtensibleFlag = 0x100;

// Adds a chunk read from a WAV file to `metadata`: chunks of the audio's layout are left out,
// what the output must not carry is named in metadata.notCarried. `total` counts the bytes
// kept so far.
void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, size_t& total);
// Names a chunk too large for the metadata an output keeps as not carried.
void AddTooLarge(AudioMetadata& metadata, const std::string& id);

// "PCM 16-bit", "float 32-bit", ...
const char* WavEncodingName(WavEncoding encoding);

namespace wav
{

inline constexpr uint16_t kTagPcm = 1;
inline constexpr uint16_t kTagFloat = 3;
inline constexpr uint16_t kTagExtensible = 0xFFFE;
inline constexpr int kMaxChannels = 256;
inline constexpr int64_t kMaxRiffBytes = 0xFFFFFFFFLL;
// The data size a streaming writer leaves in the header: the length is not known.
inline constexpr uint32_t kStreamingDataSize = 0xFFFFFFFFu;

// The tail that every WAVE_FORMAT_EXTENSIBLE sub-format GUID shares after its 16-bit tag.
inline constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int Seek(std::FILE* file, int64_t offset, int whence);
int64_t Tell(std::FILE* file);
// The encoding of a format tag and sample size; false for one this layer does not read.
bool EncodingFor(uint16_t tag, int bits, WavEncoding& encoding);
// "<what> <path>: <the system's error text>".
std::string SystemError(const char* what, const std::string& path);

} // namespace wav

} // namespace calvento::host
