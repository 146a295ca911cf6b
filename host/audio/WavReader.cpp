/*
 * Opens a WAV file, walks its chunks up to and past the audio, and then hands out the audio as
 * interleaved float frames. open() runs parse(), which needs the format chunk before the data
 * chunk, records where the audio lies and how many whole frames it has, collects metadata under
 * one budget and leaves the file at the first sample. From there read() and rewind() move the file
 * position and mFramesLeft together, and the two must stay in step. A chunk size met on the walk
 * is checked against the bytes left in the file before the walk moves past it.
 */
#include "host/audio/WavReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace calvento::host
{

using namespace wav;

namespace
{

constexpr uint32_t kRf64Size = 0xFFFFFFFFu; // a 32-bit size that the ds64 chunk gives
// Bounds the table kept in memory, which sizeOf() searches from the front for a chunk that needs
// it.
constexpr size_t kMaxDs64Entries = 1024;

// The length is given explicitly because the four bytes have no terminator and may contain zeros.
std::string IdOf(const unsigned char* p)
{
    return std::string(reinterpret_cast<const char*>(p), 4);
}

// Four printable characters: what a chunk's id looks like.
bool LooksLikeId(const std::string& id)
{
    // Where char is signed, bytes from 0x80 up are negative and fail the first comparison; where
    // it is unsigned they fail the second.
    return std::all_of(id.begin(), id.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

} // namespace

// On failure the unique_ptr destroys the half-built reader, whose destructor closes the file if it
// was opened. `why` refers to the caller's variable or to a local one, so the code below can set
// it without a null check.
std::unique_ptr<WavReader> WavReader::open(const std::string& path, std::string& error,
                                           bool metadata, WavOpenFailure* failure)
{
    WavOpenFailure ignored = WavOpenFailure::None;
    WavOpenFailure& why = failure != nullptr ? *failure : ignored;
    why = WavOpenFailure::None;
    std::unique_ptr<WavReader> reader(new WavReader());
    reader->mKeepMetadata = metadata;
    reader->mFile = std::fopen(path.c_str(), "rb");
    if (reader->mFile == nullptr)
    {
        why = WavOpenFailure::Refused;
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // No stdio buffer: the chunk cursor buffers the header itself and the audio is read in
    // large pieces, which then go from the file into the caller's memory in one read each
    // instead of a buffer's worth copied and the rest read beside it.
    std::setvbuf(reader->mFile, nullptr, _IONBF, 0);
    if (!reader->parse(error, why))
    {
        error = path + ": " + error;
        return nullptr;
    }
    return reader;
}

WavReader::~WavReader()
{
    if (mFile != nullptr)
    {
        std::fclose(mFile);
    }
}

// Only the all-ones field of a 64-bit form is looked up. The data chunk's size has its own place
// in ds64, other chunks use the table, and the first entry with a matching id wins. Without an
// entry the field itself is returned, and the callers then test it like any other size.
uint64_t WavReader::sizeOf(const std::string& id, uint32_t field) const
{
    if (!mRf64 || field != kRf64Size)
    {
        return field;
    }
    if (id == "data")
    {
        return mDs64Data;
    }
    for (const auto& [name, size] : mDs64Table)
    {
        if (name == id)
        {
            return size;
        }
    }
    return field;
}

// The ds64 chunk, first after the form's id: the 64-bit sizes of the form, the data and the
// chunks its table names. Sets mFormEnd from the form's size, and `next` to the chunk after it.
bool WavReader::readDs64(ChunkCursor& cursor, int64_t& next, std::string& error)
{
    // The 8-byte chunk header and the 28 fixed bytes of the body: form size at 8, data size at 16,
    // and the number of table entries at 32. The minimum of 28 also keeps the unsigned `size - 28`
    // below from wrapping.
    unsigned char head[8 + 28];
    if (!cursor.readAt(12, head, sizeof head) || IdOf(head) != "ds64" || Le32(head + 4) < 28)
    {
        error = "an RF64 file without its ds64 chunk";
        return false;
    }
    const uint32_t size = Le32(head + 4);
    const uint64_t riffSize = Le64(head + 8);
    mDs64Data = Le64(head + 16);
    // The stated count is held to what the chunk has room for: a size of 52 leaves 24 bytes, so at
    // most 2 entries of 12 bytes, whatever the count says.
    const size_t entries = std::min<size_t>({Le32(head + 32), (size - 28) / 12, kMaxDs64Entries});
    for (size_t i = 0; i < entries; ++i)
    {
        unsigned char entry[12];
        if (!cursor.readAt(int64_t{12 + 8 + 28} + 12 * static_cast<int64_t>(i), entry,
                           sizeof entry))
        {
            // A table cut off by the end of the file keeps the entries read so far.
            break;
        }
        mDs64Table.emplace_back(IdOf(entry), Le64(entry + 4));
    }
    // The form's size does not count its own first 8 bytes, hence the 8 added. The clamp to 2^62
    // keeps the cast and the addition within int64_t.
    mFormEnd = static_cast<int64_t>(std::min<uint64_t>(riffSize, uint64_t{1} << 62)) + 8;
    // A body of 28 bytes puts the next chunk at 12 + 8 + 28 = 48; an odd size adds one pad byte.
    next = 12 + 8 + int64_t{size} + (size & 1);
    return true;
}

// Reads at most 40 bytes, enough for the extensible form; a longer chunk is accepted and its tail
// skipped. `failure` changes only where the samples are of an unsupported kind, and otherwise
// keeps the Refused that parse() set.
bool WavReader::readFormat(ChunkCursor& cursor, int64_t at, uint64_t size, std::string& error,
                           WavOpenFailure& failure)
{
    unsigned char fmt[40] = {};
    const size_t length = static_cast<size_t>(std::min<uint64_t>(size, 40));
    if (size < 16 || !cursor.readAt(at, fmt, length))
    {
        error = "its format chunk is cut short";
        return false;
    }
    mTag = Le16(fmt);
    mInfo.channels = Le16(fmt + 2);
    const uint32_t rate = Le32(fmt + 4);
    mBlockAlign = Le16(fmt + 12);
    mBits = Le16(fmt + 14);
    if (mTag == kTagExtensible)
    {
        // The sub-format GUID takes bytes 24 to 39: two bytes of the real format tag, then the
        // fixed tail compared here. After this block mTag holds the real tag, which EncodingFor
        // needs.
        if (size < 40 || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0)
        {
            failure = WavOpenFailure::UnsupportedSamples;
            error = "unsupported extensible format";
            return false;
        }
        mInfo.channelMask = Le32(fmt + 20);
        mTag = Le16(fmt + 24);
        mInfo.format |= kWavExtensibleFlag;
    }
    if (!EncodingFor(mTag, mBits, mEncoding))
    {
        failure = WavOpenFailure::UnsupportedSamples;
        error = "unsupported sample format (format tag " + std::to_string(mTag) + ", " +
                std::to_string(mBits) + " bits)";
        return false;
    }
    // Stereo at 24 bits must state a block of 2 * 24 / 8 = 6 bytes. With at least one channel and
    // at least 8 bits the block cannot be 0, and parse() and read() rely on that when they divide
    // by it. The rate's upper bound lets it fit an int.
    if (mInfo.channels < 1 || mInfo.channels > kMaxChannels || rate == 0 ||
        mBlockAlign != mInfo.channels * mBits / 8 || rate > 0x7FFFFFFF)
    {
        error = "inconsistent format chunk";
        return false;
    }
    mInfo.sampleRate = static_cast<int>(rate);
    mHaveFormat = true;
    return true;
}

bool WavReader::readBody(ChunkCursor& cursor, const std::string& id, int64_t at, uint64_t size,
                         bool afterAudio)
{
    // Asked before the resize, so a chunk over the budget costs no memory. Leaving a chunk out is
    // not an error; false means that an admitted body could not be read.
    if (!AdmitWavChunk(mInfo.metadata, id, size, afterAudio, mBudget))
    {
        return true;
    }
    MetadataChunk chunk;
    chunk.id = id;
    chunk.body.resize(static_cast<size_t>(size));
    chunk.afterAudio = afterAudio;
    if (size > 0 && !cursor.readAt(at, chunk.body.data(), chunk.body.size()))
    {
        return false;
    }
    mInfo.metadata.chunks.push_back(std::move(chunk));
    return true;
}

bool WavReader::parse(std::string& error, WavOpenFailure& failure)
{
    // The default for the returns below; NotWav and UnsupportedSamples replace it where they
    // apply, and None once the audio is found.
    failure = WavOpenFailure::Refused;
    if (Seek(mFile, 0, SEEK_END) != 0)
    {
        error = "cannot seek";
        return false;
    }
    mFileSize = Tell(mFile);
    ChunkCursor cursor(mFile);
    unsigned char head[12];
    if (!cursor.readAt(0, head, sizeof head) || std::memcmp(head + 8, "WAVE", 4) != 0 ||
        (IdOf(head) != "RIFF" && IdOf(head) != "RF64" && IdOf(head) != "BW64"))
    {
        failure = WavOpenFailure::NotWav;
        error = "not a WAV file";
        return false;
    }
    int64_t at = 12;
    // The size field counts from byte 8, so a field of 36 means the form ends at byte 44. For the
    // 64-bit forms readDs64() replaces this value and moves `at` past the ds64 chunk.
    mFormEnd = int64_t{8} + Le32(head + 4);
    mRf64 = IdOf(head) != "RIFF";
    // How the file names itself: WAV, or RF64 and BW64 for the 64-bit forms.
    mForm = mRf64 ? IdOf(head) : "WAV";
    if (mRf64)
    {
        if (!readDs64(cursor, at, error))
        {
            return false;
        }
    }
    for (int chunks = 0;; ++chunks)
    {
        unsigned char chunk[8];
        if (!cursor.readAt(at, chunk, sizeof chunk))
        {
            error = mHaveFormat ? "it has no audio (no data chunk)" : "it has no format chunk";
            return false;
        }
        const std::string id = IdOf(chunk);
        // Exactly kMaxChunksBeforeAudio chunks may come first: the one after them is accepted if
        // it is the data chunk.
        if (chunks >= kMaxChunksBeforeAudio && id != "data")
        {
            error = "more than " + std::to_string(kMaxChunksBeforeAudio) +
                    " chunks stand before its audio";
            return false;
        }
        const uint32_t field = Le32(chunk + 4);
        const uint64_t size = sizeOf(id, field);
        const int64_t bodyStart = at + 8;
        if (id == "fmt ")
        {
            if (mHaveFormat)
            {
                error = "it has two format chunks";
                return false;
            }
            if (!readFormat(cursor, bodyStart, size, error, failure))
            {
                return false;
            }
        }
        else if (id == "data")
        {
            if (!mHaveFormat)
            {
                error = "its data chunk comes before the format chunk";
                return false;
            }
            // A size beyond the end of the file (a file still being written, or 0xFFFFFFFF
            // from a streaming writer) counts up to the end of the file.
            const bool streaming = !mRf64 && field == kStreamingDataSize;
            // The header was read in full, so bodyStart is not past the end of the file and the
            // difference is not negative.
            const int64_t dataBytes =
                static_cast<int64_t>(std::min<uint64_t>(size, uint64_t(mFileSize - bodyStart)));
            mDataOffset = bodyStart;
            // The division drops an incomplete last frame: 10 bytes of 4-byte frames give 2.
            mInfo.frames = dataBytes / mBlockAlign;
            // Set only for audio cut short, so that the frames the header promised can be compared
            // with those present. A streaming size promises nothing.
            if (!streaming && static_cast<uint64_t>(dataBytes) < size)
            {
                mInfo.declaredFrames = static_cast<int64_t>(size / uint64_t(mBlockAlign));
            }
            mInfo.format |= static_cast<int>(mEncoding);
            mInfo.builtinWavFormat = mInfo.format;
            mInfo.description = mForm + ", " + WavEncodingName(mEncoding);
            mFramesLeft = mInfo.frames;
            // Chunks can follow only when the data is whole; otherwise the audio runs to the end
            // of the file. The walk starts after the pad byte of an odd size, and `chunks + 1`
            // counts the data chunk itself.
            if (!streaming && static_cast<uint64_t>(dataBytes) == size &&
                !readTrailingChunks(cursor, bodyStart + dataBytes + (dataBytes & 1), chunks + 1,
                                    error))
            {
                return false;
            }
            CloseWavChunkBudget(mInfo.metadata, mBudget);
            failure = WavOpenFailure::None;
            // The chunk walk has read elsewhere in the file, so the position is set back to the
            // first sample for read().
            return Seek(mFile, mDataOffset, SEEK_SET) == 0;
        }
        else if (mKeepMetadata && !IsWavLayoutChunk(id) &&
                 size <= static_cast<uint64_t>(mFileSize - bodyStart) &&
                 !readBody(cursor, id, bodyStart, size, false))
        {
            error = "read error";
            return false;
        }
        // The audio has not been found yet, and nothing can follow a chunk that reaches past the
        // end of the file.
        if (size > static_cast<uint64_t>(mFileSize - bodyStart))
        {
            error = mHaveFormat ? "it has no audio (no data chunk)" : "it has no format chunk";
            return false;
        }
        at = bodyStart + static_cast<int64_t>(size) + static_cast<int64_t>(size & 1);
    }
}

// Up to the end of the file, not of the RIFF form: a writer that left the form's size short
// still wrote the chunks that are whole in the file. Past the form's end, bytes that do not
// look like a chunk are not the file's and end the walk.
bool WavReader::readTrailingChunks(ChunkCursor& cursor, int64_t at, int64_t chunksRead,
                                   std::string& error)
{
    // The audio is already located here, so damage behind it ends the walk with true and the file
    // stays usable. Only a second data or format chunk makes it false, as it would leave unclear
    // which one holds.
    for (; at + 8 <= mFileSize; ++chunksRead)
    {
        unsigned char chunk[8];
        if (!cursor.readAt(at, chunk, sizeof chunk))
        {
            return true;
        }
        const std::string id = IdOf(chunk);
        // Inside the form an odd-looking id is still walked over by its size; the test applies
        // from mFormEnd on.
        if (at >= mFormEnd && !LooksLikeId(id))
        {
            return true;
        }
        if (chunksRead >= kMaxChunksRead)
        {
            if (mKeepMetadata)
            {
                mInfo.metadata.notCarried.push_back("what follows the first " +
                                                    std::to_string(kMaxChunksRead) +
                                                    " chunks of the file (not read)");
            }
            return true;
        }
        if (id == "data" || id == "fmt ")
        {
            error = id == "data" ? "it has two data chunks" : "it has two format chunks";
            return false;
        }
        const uint64_t size = sizeOf(id, Le32(chunk + 4));
        // The loop condition keeps at + 8 within the file, so the subtraction cannot go below
        // zero.
        if (size > static_cast<uint64_t>(mFileSize - at - 8))
        {
            if (mKeepMetadata)
            {
                DropWavChunk(mInfo.metadata, id, "after the audio (it ends before its stated size)",
                             size, mBudget);
            }
            return true;
        }
        if (mKeepMetadata && !readBody(cursor, id, at + 8, size, true))
        {
            return true;
        }
        at += int64_t{8} + static_cast<int64_t>(size) + static_cast<int64_t>(size & 1);
    }
    return true;
}

bool WavReader::rewind(std::string& error)
{
    if (Seek(mFile, mDataOffset, SEEK_SET) != 0)
    {
        error = "cannot seek to the start of the audio data";
        return false;
    }
    // read() stops by this count and not by the end of the file, so it must be restored along with
    // the position.
    mFramesLeft = mInfo.frames;
    return true;
}

// Returns the frames delivered, 0 at the end of the audio or for a request of none, and -1 on a
// read error. The count may be smaller than asked for, and `samples` needs room for frames *
// channels floats.
int64_t WavReader::read(float* samples, int64_t frames, std::string& error)
{
    const int64_t wanted = std::min(frames, mFramesLeft);
    if (wanted <= 0)
    {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(wanted) * static_cast<size_t>(mBlockAlign);
    // Float samples of this machine's byte order land in `samples` straight.
    unsigned char* target = reinterpret_cast<unsigned char*>(samples);
    if (!FloatsAsStored(mEncoding))
    {
        mBytes.reserve(bytes);
        target = mBytes.as<unsigned char>();
    }
    const size_t got = std::fread(target, 1, bytes, mFile);
    // A short read without an error flag means the file ended early, which is handled below as the
    // end of the audio.
    if (got < bytes && std::ferror(mFile))
    {
        error = "read error";
        return -1;
    }
    const int64_t framesRead = static_cast<int64_t>(got / static_cast<size_t>(mBlockAlign));
    // After a short read the position may lie inside a frame, so the count drops to 0 and later
    // calls return 0 until rewind().
    mFramesLeft = framesRead < wanted ? 0 : mFramesLeft - framesRead;
    const size_t count = static_cast<size_t>(framesRead) * static_cast<size_t>(mInfo.channels);
    if (!FloatsAsStored(mEncoding))
    {
        DecodeWavSamples(mEncoding, mBytes.as<unsigned char>(), samples, count);
    }
    return framesRead;
}

} // namespace calvento::host
