#pragma once

// A built-in streaming reader and writer for RIFF WAVE files with PCM 8, 16, 24 or 32-bit
// or IEEE float 32 or 64-bit samples, plain or WAVE_FORMAT_EXTENSIBLE. The Windows build of
// the offline host reads and writes audio through it; native builds use libsndfile and
// compile this one only for its tests.

#include "host/AudioFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace calvento::host
{

enum class WavEncoding : int
{
    Pcm8 = 1,
    Pcm16,
    Pcm24,
    Pcm32,
    Float32,
    Float64,
};

// AudioInfo::format of a WAV file: the encoding, plus kWavExtensibleFlag when the file
// used WAVE_FORMAT_EXTENSIBLE (the writer then keeps that form and the channel mask).
constexpr int kWavExtensibleFlag = 0x100;

class WavReader final : public AudioReader
{
public:
    // With `metadata` false the metadata chunks are skipped, not read.
    static std::unique_ptr<WavReader> open(const std::string& path, std::string& error,
                                           bool metadata = true);
    ~WavReader() override;

    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioInfo& info() const override { return mInfo; }
    bool rewind(std::string& error) override;
    int64_t read(float* samples, int64_t frames, std::string& error) override;

private:
    WavReader() = default;
    bool parse(std::string& error);
    // The chunks from `at` to `end` (the end of the RIFF form), after the data chunk.
    void readTrailingChunks(int64_t at, int64_t end, size_t& kept);

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    bool mKeepMetadata = true;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    int mBlockAlign = 0;
    int64_t mDataOffset = 0;
    int64_t mFramesLeft = 0;
    std::vector<unsigned char> mBytes;
};

// Turns `count` samples into the file's bytes for `encoding`.
using WavSampleEncoder = void (*)(WavEncoding encoding, const float* samples, unsigned char* bytes,
                                  size_t count);

// Adds a chunk read from a WAV file to `metadata`: chunks of the audio's layout are left out,
// what the output must not carry is named in metadata.notCarried. `total` counts the bytes
// kept so far.
void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, size_t& total);
// Names a chunk too large for the metadata an output keeps as not carried.
void AddTooLarge(AudioMetadata& metadata, const std::string& id);

class WavWriter final : public AudioWriter
{
public:
    // `like` must describe a WAV file (its format from a WavReader). The chunks of
    // like.metadata are written byte for byte in their order, those that came before the
    // audio between the format chunk (and the fact chunk) and the data chunk, the others after
    // the data. `encoder`, when given, turns samples into bytes instead of this layer's own
    // conversion.
    static std::unique_ptr<WavWriter> create(const std::string& path, const AudioInfo& like,
                                             std::string& error,
                                             WavSampleEncoder encoder = nullptr);
    ~WavWriter() override;

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool write(const float* samples, int64_t frames, std::string& error) override;
    bool close(std::string& error) override;

private:
    WavWriter() = default;
    bool writeHeader();
    bool writeChunks(bool afterAudio);

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    bool mExtensible = false;
    int mBlockAlign = 0;
    int64_t mDataBytes = 0;
    int64_t mFrames = 0;
    int64_t mDataSizeOffset = 0;
    int64_t mFactOffset = -1;
    int64_t mTrailingBytes = 0; // the chunks written after the data
    WavSampleEncoder mEncoder = nullptr;
    std::vector<unsigned char> mBytes;
};

// "PCM 16-bit", "float 32-bit", ...
const char* WavEncodingName(WavEncoding encoding);

} // namespace calvento::host
