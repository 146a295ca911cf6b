#pragma once

// The built-in WAV writer (see WavFormat.h): plain RIFF, or RF64 (EBU Tech 3306, with its ds64
// chunk) for a file past the 4 GiB a RIFF form's 32-bit sizes reach.

#include "host/audio/Dither.h"
#include "host/audio/PieceMemory.h"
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
    // the data. Integer samples are rounded to nearest and clipped, with TPDF dither first
    // when like.dither asks for it (8, 16 and 24-bit).
    //
    // The form is chosen from like.frames, the frames the caller will write: RF64 when the
    // file would pass `riffLimit` bytes after its first 8 (the RIFF size field's reach),
    // plain RIFF otherwise (also when like.frames is unknown, -1). A plain RIFF file that
    // would grow past the limit is refused at the write that would pass it.
    static std::unique_ptr<WavWriter> create(const std::string& path, const AudioInfo& like,
                                             std::string& error,
                                             int64_t riffLimit = wav::kMaxRiffBytes);
    ~WavWriter() override;

    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    bool write(const float* samples, int64_t frames, std::string& error) override;
    bool close(std::string& error) override;
    int64_t clippedSamples() const override { return mClipped; }

private:
    WavWriter() = default;
    bool writeHeader();
    bool writeChunks(bool afterAudio);
    int64_t headerBytes() const;

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    bool mExtensible = false;
    int mBlockAlign = 0;
    int64_t mRiffLimit = wav::kMaxRiffBytes;
    bool mRf64 = false; // written as RF64 from the start
    int64_t mDataBytes = 0;
    int64_t mFrames = 0;
    int64_t mClipped = 0; // samples beyond full scale, as written before any dither
    int64_t mDataSizeOffset = 0;
    int64_t mFactOffset = -1;
    int64_t mLeadingBytes = 0;  // the chunks written before the data
    int64_t mTrailingBytes = 0; // the chunks written after the data
    std::unique_ptr<TpdfDither> mDither;
    PieceBuffer mBytes; // a piece's samples encoded
};

} // namespace calvento::host
