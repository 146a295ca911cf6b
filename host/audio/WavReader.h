#pragma once

// The built-in WAV reader (see WavFormat.h).

#include "host/audio/WavFormat.h"

#include <memory>

namespace calvento::host
{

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

} // namespace calvento::host
