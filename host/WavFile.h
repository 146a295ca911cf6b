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
    static std::unique_ptr<WavReader> open(const std::string& path, std::string& error);
    ~WavReader() override;

    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioInfo& info() const override { return mInfo; }
    bool rewind(std::string& error) override;
    int64_t read(float* samples, int64_t frames, std::string& error) override;

private:
    WavReader() = default;
    bool parse(std::string& error);

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    int mBlockAlign = 0;
    int64_t mDataOffset = 0;
    int64_t mFramesLeft = 0;
    std::vector<unsigned char> mBytes;
};

class WavWriter final : public AudioWriter
{
public:
    // `like` must describe a WAV file (its format from a WavReader).
    static std::unique_ptr<WavWriter> create(const std::string& path, const AudioInfo& like,
                                             std::string& error);
    ~WavWriter() override;

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool write(const float* samples, int64_t frames, std::string& error) override;
    bool close(std::string& error) override;

private:
    WavWriter() = default;
    bool writeHeader();

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    bool mExtensible = false;
    int mBlockAlign = 0;
    int64_t mDataBytes = 0;
    int64_t mFrames = 0;
    int64_t mDataSizeOffset = 0;
    int64_t mFactOffset = -1;
    std::vector<unsigned char> mBytes;
};

// "PCM 16-bit", "float 32-bit", ...
const char* WavEncodingName(WavEncoding encoding);

} // namespace calvento::host
