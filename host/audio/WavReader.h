#pragma once

// The built-in WAV reader (see WavFormat.h): RIFF, and RF64 or BW64 (EBU Tech 3306, ITU-R
// BS.2088) with their ds64 chunk.

#include "host/audio/ChunkCursor.h"
#include "host/audio/PieceMemory.h"
#include "host/audio/WavFormat.h"

#include <memory>
#include <utility>

namespace calvento::host
{

// Why WavReader::open gave no reader.
enum class WavOpenFailure
{
    None,
    NotWav,             // no RIFF, RF64 or BW64 WAVE header: another kind of file
    UnsupportedSamples, // a WAV file of a sample format this layer does not decode
    Refused,            // a WAV file that breaks the format's rules, or could not be read
};

class WavReader final : public AudioReader
{
public:
    // With `metadata` false the metadata chunks are skipped, not read; the file's chunks are
    // checked all the same, so that a file is refused on the same grounds either way.
    static std::unique_ptr<WavReader> open(const std::string& path, std::string& error,
                                           bool metadata = true, WavOpenFailure* failure = nullptr);
    ~WavReader() override;

    WavReader(const WavReader&) = delete;
    WavReader& operator=(const WavReader&) = delete;

    const AudioInfo& info() const override { return mInfo; }
    // The native build names the file's format in libsndfile's terms.
    AudioInfo& editInfo() { return mInfo; }
    bool rewind(std::string& error) override;
    int64_t read(float* samples, int64_t frames, std::string& error) override;

private:
    WavReader() = default;
    bool parse(std::string& error, WavOpenFailure& failure);
    bool readFormat(ChunkCursor& cursor, int64_t at, uint64_t size, std::string& error,
                    WavOpenFailure& failure);
    bool readDs64(ChunkCursor& cursor, int64_t& next, std::string& error);
    // A chunk's size: its own field, or for an RF64 file's 0xFFFFFFFF the ds64 chunk's.
    uint64_t sizeOf(const std::string& id, uint32_t field) const;
    // The chunks from `at` to the end of the file, after the data chunk.
    bool readTrailingChunks(ChunkCursor& cursor, int64_t at, int64_t chunksRead,
                            std::string& error);
    bool readBody(ChunkCursor& cursor, const std::string& id, int64_t at, uint64_t size,
                  bool afterAudio);

    std::FILE* mFile = nullptr;
    AudioInfo mInfo;
    bool mKeepMetadata = true;
    WavEncoding mEncoding = WavEncoding::Pcm16;
    uint16_t mTag = 0;
    int mBits = 0;
    int mBlockAlign = 0;
    bool mHaveFormat = false;
    int64_t mFileSize = 0;
    int64_t mFormEnd = 0;
    bool mRf64 = false;
    std::string mForm = "WAV";
    uint64_t mDs64Data = 0;
    std::vector<std::pair<std::string, uint64_t>> mDs64Table;
    WavChunkBudget mBudget;
    int64_t mDataOffset = 0;
    int64_t mFramesLeft = 0;
    PieceBuffer mBytes; // the file's bytes of a piece, for samples that are converted
};

} // namespace calvento::host
