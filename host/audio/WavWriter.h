#pragma once

// The built-in WAV writer (see WavFormat.h).

#include "host/audio/WavFormat.h"

#include <memory>

namespace calvento::host
{

// Turns `count` samples into the file's bytes for `encoding`.
using WavSampleEncoder = void (*)(WavEncoding encoding, const float* samples, unsigned char* bytes,
                                  size_t count);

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

} // namespace calvento::host
