#include "host/audio/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace calvento::host
{

using namespace wav;

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, const AudioInfo& like,
                                             std::string& error, WavSampleEncoder encoder)
{
    std::unique_ptr<WavWriter> writer(new WavWriter());
    const int encoding = like.format & 0xFF;
    if (encoding < static_cast<int>(WavEncoding::Pcm8) ||
        encoding > static_cast<int>(WavEncoding::Float64) || like.channels < 1 ||
        like.channels > kMaxChannels || like.sampleRate <= 0)
    {
        error = "cannot write this format as WAV";
        return nullptr;
    }
    writer->mInfo = like;
    writer->mEncoder = encoder != nullptr ? encoder : EncodeWavSamples;
    for (const MetadataChunk& chunk : like.metadata.chunks)
    {
        if (chunk.afterAudio)
        {
            const auto size = static_cast<int64_t>(chunk.body.size());
            writer->mTrailingBytes += 8 + size + (size & 1);
        }
    }
    writer->mEncoding = static_cast<WavEncoding>(encoding);
    writer->mExtensible = (like.format & kWavExtensibleFlag) != 0;
    writer->mBlockAlign = like.channels * BitsOf(writer->mEncoding) / 8;
    writer->mFile = std::fopen(path.c_str(), "wb");
    if (writer->mFile == nullptr)
    {
        error = SystemError("cannot create", path);
        return nullptr;
    }
    if (!writer->writeHeader())
    {
        error = SystemError("cannot write", path);
        return nullptr;
    }
    return writer;
}

WavWriter::~WavWriter()
{
    if (mFile != nullptr)
    {
        std::fclose(mFile);
    }
}

bool WavWriter::writeHeader()
{
    const int bits = BitsOf(mEncoding);
    const uint16_t tag = IsFloat(mEncoding) ? kTagFloat : kTagPcm;
    unsigned char header[80] = {};
    size_t at = 0;
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    at = 12;
    std::memcpy(header + at, "fmt ", 4);
    const uint32_t fmtSize = mExtensible ? 40 : (IsFloat(mEncoding) ? 18 : 16);
    PutLe32(header + at + 4, fmtSize);
    unsigned char* fmt = header + at + 8;
    PutLe16(fmt, mExtensible ? kTagExtensible : tag);
    PutLe16(fmt + 2, static_cast<uint32_t>(mInfo.channels));
    PutLe32(fmt + 4, static_cast<uint32_t>(mInfo.sampleRate));
    PutLe32(fmt + 8, static_cast<uint32_t>(mInfo.sampleRate) * static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 12, static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 14, static_cast<uint32_t>(bits));
    if (mExtensible)
    {
        PutLe16(fmt + 16, 22);
        PutLe16(fmt + 18, static_cast<uint32_t>(bits));
        PutLe32(fmt + 20, mInfo.channelMask);
        PutLe16(fmt + 24, tag);
        std::memcpy(fmt + 26, kGuidTail, sizeof kGuidTail);
    }
    at += 8 + fmtSize;
    if (IsFloat(mEncoding))
    {
        // Non-PCM files carry a fact chunk with the frame count, patched at close.
        std::memcpy(header + at, "fact", 4);
        PutLe32(header + at + 4, 4);
        mFactOffset = static_cast<int64_t>(at + 8);
        at += 12;
    }
    if (std::fwrite(header, 1, at, mFile) != at || !writeChunks(false))
    {
        return false;
    }
    const int64_t dataOffset = Tell(mFile);
    mDataSizeOffset = dataOffset + 4;
    unsigned char data[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    return dataOffset >= 0 && std::fwrite(data, 1, sizeof data, mFile) == sizeof data;
}

// The metadata chunks of one side of the audio, each with its pad byte when its size is odd.
bool WavWriter::writeChunks(bool afterAudio)
{
    for (const MetadataChunk& chunk : mInfo.metadata.chunks)
    {
        if (chunk.afterAudio != afterAudio)
        {
            continue;
        }
        unsigned char head[8];
        std::memcpy(head, chunk.id.data(), 4);
        PutLe32(head + 4, static_cast<uint32_t>(chunk.body.size()));
        const size_t size = chunk.body.size();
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
    if (mDataBytes + static_cast<int64_t>(bytes) + mDataSizeOffset + 5 + mTrailingBytes >
        kMaxRiffBytes)
    {
        error = "the output would exceed the 4 GB size limit of a WAV file";
        return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(samples);
    if (!FloatsAsStored(mEncoding))
    {
        if (mBytes.size() < bytes)
        {
            mBytes.resize(bytes);
        }
        mEncoder(mEncoding, samples, mBytes.data(), count);
        p = mBytes.data();
    }
    if (std::fwrite(p, 1, bytes, mFile) != bytes)
    {
        error = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    mDataBytes += static_cast<int64_t>(bytes);
    mFrames += frames;
    return true;
}

bool WavWriter::close(std::string& error)
{
    if (mFile == nullptr)
    {
        error = "file already closed";
        return false;
    }
    bool ok = true;
    if ((mDataBytes & 1) != 0)
    {
        ok = std::fputc(0, mFile) != EOF;
    }
    ok = ok && writeChunks(true);
    const int64_t riffSize =
        mDataSizeOffset + 4 + mDataBytes + (mDataBytes & 1) - 8 + mTrailingBytes;
    unsigned char value[4];
    PutLe32(value, static_cast<uint32_t>(riffSize));
    ok = ok && Seek(mFile, 4, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    PutLe32(value, static_cast<uint32_t>(mDataBytes));
    ok = ok && Seek(mFile, mDataSizeOffset, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    if (mFactOffset >= 0)
    {
        PutLe32(value, static_cast<uint32_t>(mFrames));
        ok = ok && Seek(mFile, mFactOffset, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    }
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
