/*
 * Writes a WAV file in one forward pass and patches the sizes at the end. create() picks the plain
 * or the 64-bit form, opens the file and writes the header with the leading metadata. write()
 * appends audio, dithered and encoded where needed, and keeps the running byte and frame counts.
 * close() adds the trailing metadata and goes back to fill in the size fields from those counts,
 * so a file is complete only once close() has returned true. headerBytes() and writeHeader()
 * describe the same layout and must change together.
 */
#include "host/audio/WavWriter.h"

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

constexpr int64_t kDs64Bytes = 8 + 28; // a ds64 chunk without a table
constexpr uint32_t kRf64Size = 0xFFFFFFFFu;

} // namespace

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, const AudioInfo& like,
                                             std::string& error, int64_t riffLimit)
{
    std::unique_ptr<WavWriter> writer(new WavWriter());
    // The low byte holds the encoding; kWavExtensibleFlag lies above it at 0x100 and is tested
    // separately.
    const int encoding = like.format & 0xFF;
    if (encoding < static_cast<int>(WavEncoding::Pcm8) ||
        encoding > static_cast<int>(WavEncoding::Float64) || like.channels < 1 ||
        like.channels > kMaxChannels || like.sampleRate <= 0)
    {
        error = "cannot write this format as WAV";
        return nullptr;
    }
    writer->mInfo = like;
    writer->mRiffLimit = riffLimit;
    for (const MetadataChunk& chunk : like.metadata.chunks)
    {
        const auto size = static_cast<int64_t>(chunk.body.size());
        (chunk.afterAudio ? writer->mTrailingBytes : writer->mLeadingBytes) +=
            8 + size + (size & 1);
    }
    writer->mEncoding = static_cast<WavEncoding>(encoding);
    writer->mExtensible = (like.format & kWavExtensibleFlag) != 0;
    writer->mBlockAlign = like.channels * BitsOf(writer->mEncoding) / 8;
    // Dither applies where samples are rounded to integers of up to 24 bits; float and 32-bit
    // output goes without it.
    if (like.dither && !IsFloat(writer->mEncoding) && BitsOf(writer->mEncoding) <= 24)
    {
        writer->mDither = std::make_unique<TpdfDither>(BitsOf(writer->mEncoding));
    }
    // The form is chosen before the header is written, because the 64-bit one needs 36 more bytes
    // ahead of the format chunk. With 1000 frames of plain 16-bit stereo and no metadata, the file
    // has 44 + 4000 = 4044 bytes, and 4036 is compared with the limit.
    if (like.frames > 0)
    {
        const int64_t dataBytes = like.frames * writer->mBlockAlign;
        const int64_t fileBytes =
            writer->headerBytes() + dataBytes + (dataBytes & 1) + writer->mTrailingBytes;
        writer->mRf64 = fileBytes - 8 > riffLimit;
    }
    writer->mFile = std::fopen(path.c_str(), "wb");
    if (writer->mFile == nullptr)
    {
        error = SystemError("cannot create", path);
        return nullptr;
    }
    // No stdio buffer: the header goes out in a few writes, and the audio comes in large
    // pieces, each then one write from the caller's memory instead of a buffer's worth copied
    // and the rest written beside it.
    std::setvbuf(writer->mFile, nullptr, _IONBF, 0);
    if (!writer->writeHeader())
    {
        error = SystemError("cannot write", path);
        return nullptr;
    }
    return writer;
}

// Releases the file without completing it: the sizes written by writeHeader() stay 0 unless
// close() has run.
WavWriter::~WavWriter()
{
    if (mFile != nullptr)
    {
        std::fclose(mFile);
    }
}

// The bytes before the first sample: the form's id, the ds64 chunk or its room, the format
// chunk, the fact chunk of float samples, the chunks before the audio and the data chunk's
// header.
int64_t WavWriter::headerBytes() const
{
    // Without metadata, plain PCM gives 12 + 8 + 16 + 8 = 44 bytes, and float gives 12 + 8 + 18 +
    // 12 + 8 = 58.
    const int64_t fmtSize = mExtensible ? 40 : (IsFloat(mEncoding) ? 18 : 16);
    return 12 + (mRf64 ? kDs64Bytes : 0) + 8 + fmtSize + (IsFloat(mEncoding) ? 12 : 0) +
           mLeadingBytes + 8;
}

bool WavWriter::writeHeader()
{
    const int bits = BitsOf(mEncoding);
    const uint16_t tag = IsFloat(mEncoding) ? kTagFloat : kTagPcm;
    // The largest header built here is 12 + 36 + 8 + 40 + 12 = 108 bytes. The zero fill supplies
    // the fields that are not set below, such as the sizes that close() patches.
    unsigned char header[128] = {};
    std::memcpy(header, mRf64 ? "RF64" : "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    size_t at = 12;
    if (mRf64)
    {
        // The sizes are filled in by close().
        std::memcpy(header + at, "ds64", 4);
        PutLe32(header + at + 4, 28);
        at += kDs64Bytes;
    }
    std::memcpy(header + at, "fmt ", 4);
    const uint32_t fmtSize = mExtensible ? 40 : (IsFloat(mEncoding) ? 18 : 16);
    PutLe32(header + at + 4, fmtSize);
    unsigned char* fmt = header + at + 8;
    PutLe16(fmt, mExtensible ? kTagExtensible : tag);
    PutLe16(fmt + 2, static_cast<uint32_t>(mInfo.channels));
    PutLe32(fmt + 4, static_cast<uint32_t>(mInfo.sampleRate));
    // Bytes per second: 48000 frames of 4 bytes give 192000.
    PutLe32(fmt + 8, static_cast<uint32_t>(mInfo.sampleRate) * static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 12, static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 14, static_cast<uint32_t>(bits));
    if (mExtensible)
    {
        // The 22 bytes that follow this field: 2 for the valid bits, 4 for the channel mask and 16
        // for the sub-format GUID. The GUID starts with the real tag, as the main tag field now
        // says extensible.
        PutLe16(fmt + 16, 22);
        PutLe16(fmt + 18, static_cast<uint32_t>(bits));
        PutLe32(fmt + 20, mInfo.channelMask);
        PutLe16(fmt + 24, tag);
        std::memcpy(fmt + 26, kGuidTail, sizeof kGuidTail);
    }
    // A float format chunk of 18 bytes ends with its extension size (cbSize), 0.
    at += 8 + fmtSize;
    if (IsFloat(mEncoding))
    {
        // Non-PCM files carry a fact chunk with the frame count, patched at close.
        std::memcpy(header + at, "fact", 4);
        PutLe32(header + at + 4, 4);
        // Where close() later writes the frame count.
        mFactOffset = static_cast<int64_t>(at + 8);
        at += 12;
    }
    if (std::fwrite(header, 1, at, mFile) != at || !writeChunks(false))
    {
        return false;
    }
    // Asked of the file rather than computed, since the leading metadata chunks now stand between
    // the header and this point. The offset of the size field also gives write() and close() the
    // start of the audio, 4 bytes further on.
    const int64_t dataOffset = Tell(mFile);
    mDataSizeOffset = dataOffset + 4;
    unsigned char data[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    return dataOffset >= 0 && std::fwrite(data, 1, sizeof data, mFile) == sizeof data;
}

// The metadata chunks of one side of the audio, each with its pad byte when its size is odd.
bool WavWriter::writeChunks(bool afterAudio)
{
    // The chunks of one side keep the order they have in the metadata.
    for (const MetadataChunk& chunk : mInfo.metadata.chunks)
    {
        if (chunk.afterAudio != afterAudio)
        {
            continue;
        }
        unsigned char head[8];
        // Copies exactly four bytes, so the id must have at least that many; the reader's ids have
        // four.
        std::memcpy(head, chunk.id.data(), 4);
        PutLe32(head + 4, static_cast<uint32_t>(chunk.body.size()));
        const size_t size = chunk.body.size();
        // The pad byte is written but not counted in the chunk's size field. An empty body skips
        // its write, as data() may then be null.
        if (std::fwrite(head, 1, 8, mFile) != 8 ||
            (size > 0 && std::fwrite(chunk.body.data(), 1, size, mFile) != size) ||
            ((size & 1) != 0 && std::fputc(0, mFile) == EOF))
        {
            return false;
        }
    }
    return true;
}

bool WavWriter::write(const float* samples, int64_t frames, std::string& error)
{
    if (mFile == nullptr)
    {
        error = "file already closed";
        return false;
    }
    if (frames <= 0)
    {
        return true;
    }
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mInfo.channels);
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(mBlockAlign);
    const int64_t dataBytes = mDataBytes + static_cast<int64_t>(bytes);
    // Checked before anything is written, so a refused call leaves the file and the counts as they
    // were. mDataSizeOffset + 4 is where the audio starts, and the trailing chunks are included
    // because close() still has to fit them in. The 64-bit form has no such limit.
    if (!mRf64 &&
        mDataSizeOffset + 4 + dataBytes + (dataBytes & 1) + mTrailingBytes - 8 > mRiffLimit)
    {
        error = "the output would pass the 4 GiB a WAV file holds (it is longer than its input)";
        return false;
    }
    size_t clipped = 0;
    if (mDither != nullptr)
    {
        // Counted as rendered: the dither's noise may carry a sample at full scale past it.
        clipped = IsFloat(mEncoding) ? 0 : CountBeyondFullScale(samples, count);
        // From here `samples` points at the dither's result, and the caller's array is no longer
        // read.
        samples = mDither->apply(samples, count);
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(samples);
    if (!FloatsAsStored(mEncoding))
    {
        mBytes.reserve(bytes);
        // The encoding counts what it clips on the way, in the same pass over the samples.
        const size_t encoderClipped =
            EncodeWavSamples(mEncoding, samples, mBytes.as<unsigned char>(), count);
        // With dither the encoder's count would include samples that only the noise pushed past
        // full scale, so the count taken beforehand stands.
        if (mDither == nullptr)
        {
            clipped = encoderClipped;
        }
        p = mBytes.as<unsigned char>();
    }
    if (std::fwrite(p, 1, bytes, mFile) != bytes)
    {
        error = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    // Updated only after the whole piece is written, since close() derives the header's sizes from
    // these counts.
    mDataBytes = dataBytes;
    mFrames += frames;
    mClipped += static_cast<int64_t>(clipped);
    return true;
}

bool WavWriter::close(std::string& error)
{
    if (mFile == nullptr)
    {
        error = "file already closed";
        return false;
    }
    // Carries the first failure along: later writes are skipped, but the file is still closed
    // below.
    bool ok = true;
    // The pad byte and the trailing chunks go first, while the file position is still at the end
    // of the audio; the patches after them seek away.
    if ((mDataBytes & 1) != 0)
    {
        ok = std::fputc(0, mFile) != EOF;
    }
    ok = ok && writeChunks(true);
    // For the 44-byte header, mDataSizeOffset is 40, and 4000 bytes of audio give 40 + 4 + 4000 -
    // 8 = 4036.
    const int64_t riffSize =
        mDataSizeOffset + 4 + mDataBytes + (mDataBytes & 1) - 8 + mTrailingBytes;
    unsigned char value[4];
    const auto put32 = [&](int64_t offset, uint32_t v)
    {
        PutLe32(value, v);
        ok = ok && Seek(mFile, offset, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    };
    if (mRf64)
    {
        // The last 4 bytes stay 0: the number of table entries, as metadata chunks keep their own
        // 32-bit sizes.
        unsigned char ds64[kDs64Bytes] = {'d', 's', '6', '4'};
        PutLe32(ds64 + 4, 28);
        PutLe64(ds64 + 8, static_cast<uint64_t>(riffSize));
        PutLe64(ds64 + 16, static_cast<uint64_t>(mDataBytes));
        PutLe64(ds64 + 24, static_cast<uint64_t>(mFrames));
        ok = ok && Seek(mFile, 0, SEEK_SET) == 0 && std::fwrite("RF64", 1, 4, mFile) == 4;
        // All ones in a 32-bit size field sends a reader to ds64 for the real value, as
        // WavReader::sizeOf() does.
        put32(4, kRf64Size);
        ok = ok && Seek(mFile, 12, SEEK_SET) == 0 &&
             std::fwrite(ds64, 1, sizeof ds64, mFile) == sizeof ds64;
        put32(mDataSizeOffset, kRf64Size);
    }
    else
    {
        put32(4, static_cast<uint32_t>(riffSize));
        put32(mDataSizeOffset, static_cast<uint32_t>(mDataBytes));
    }
    if (mFactOffset >= 0)
    {
        // A count that does not fit in 32 bits is written as all ones; the full count stands in
        // ds64.
        put32(mFactOffset, mFrames > 0xFFFFFFFFLL ? kRf64Size : static_cast<uint32_t>(mFrames));
    }
    // Closing can itself report a failed write, so its result counts too. Clearing mFile makes
    // later calls to write() and close() fail cleanly and keeps the destructor from closing the
    // file twice.
    const int closeResult = std::fclose(mFile);
    mFile = nullptr;
    if (!ok || closeResult != 0)
    {
        error = std::string("cannot complete the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace calvento::host
