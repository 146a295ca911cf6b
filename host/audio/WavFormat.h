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

// What a file's metadata has taken so far, and what it has dropped.
struct WavChunkBudget
{
    size_t bytes = 0;  // the bodies kept
    size_t chunks = 0; // the chunks kept
    size_t named = 0;  // the chunks named one by one as not carried
    size_t dropped = 0;
    uint64_t droppedBytes = 0;
    // The last chunk named as not carried, and how many like it (same id, same reason) came
    // one after another: they share its entry.
    std::string lastId;
    std::string lastWhy;
    size_t lastRepeats = 0;
};

// Whether a chunk of `size` bytes read from a WAV file goes into `metadata`: chunks of the
// audio's layout and PEAK do not, nor a chunk beyond the bytes or the number of chunks an
// output keeps. What is left out is named in metadata.notCarried: one by one for the first
// few (a run of like chunks as one entry with its count), then counted (CloseWavChunkBudget
// says how many).
bool AdmitWavChunk(AudioMetadata& metadata, const std::string& id, uint64_t size, bool afterAudio,
                   WavChunkBudget& budget);
// AdmitWavChunk, then the chunk added when admitted.
void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, WavChunkBudget& budget);
// Names a chunk as not carried for `why`, one by one for the first few, then counted.
void DropWavChunk(AudioMetadata& metadata, const std::string& id, const std::string& why,
                  uint64_t size, WavChunkBudget& budget);
// One line for the chunks dropped beyond those named one by one.
void CloseWavChunkBudget(AudioMetadata& metadata, const WavChunkBudget& budget);

// "PCM 16-bit", "float 32-bit", ...
const char* WavEncodingName(WavEncoding encoding);

namespace wav
{

inline constexpr uint16_t kTagPcm = 1;
inline constexpr uint16_t kTagFloat = 3;
inline constexpr uint16_t kTagExtensible = 0xFFFE;
inline constexpr int kMaxChannels = 256;
inline constexpr int64_t kMaxRiffBytes = 0xFFFFFFFFLL;
// A file whose audio comes after more chunks than this is refused; after the audio, chunk
// headers are read up to kMaxChunksRead in all, and what follows them is not looked at.
inline constexpr int kMaxChunksBeforeAudio = 4096;
inline constexpr int64_t kMaxChunksRead = int64_t{1} << 20;
// Chunks named one by one as not carried; the rest are counted.
inline constexpr size_t kMaxChunksNamed = 16;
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
