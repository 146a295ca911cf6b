#include "host/audio/WavReader.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace calvento::host
{

using namespace wav;

std::unique_ptr<WavReader> WavReader::open(const std::string& path, std::string& error,
                                           bool metadata)
{
    std::unique_ptr<WavReader> reader(new WavReader());
    reader->mKeepMetadata = metadata;
    reader->mFile = std::fopen(path.c_str(), "rb");
    if (reader->mFile == nullptr)
    {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!reader->parse(error))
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

bool WavReader::parse(std::string& error)
{
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, mFile) != sizeof head ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    if (Seek(mFile, 0, SEEK_END) != 0)
    {
        error = "cannot seek";
        return false;
    }
    const int64_t fileSize = Tell(mFile);
    Seek(mFile, 12, SEEK_SET);

    const uint32_t riffSize = Le32(head + 4);
    // Chunks after the data lie within the RIFF form; what follows it is not the file's.
    const int64_t formEnd = std::min<int64_t>(fileSize, int64_t{8} + riffSize);
    size_t kept = 0;
    bool haveFormat = false;
    uint16_t tag = 0;
    int channels = 0;
    uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    for (;;)
    {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, mFile) != sizeof chunk)
        {
            error = haveFormat ? "no data chunk" : "no format chunk";
            return false;
        }
        const uint32_t size = Le32(chunk + 4);
        const int64_t bodyStart = Tell(mFile);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            unsigned char fmt[40] = {};
            if (size < 16 || std::fread(fmt, 1, std::min<uint32_t>(size, 40), mFile) !=
                                 std::min<uint32_t>(size, 40))
            {
                error = "truncated format chunk";
                return false;
            }
            tag = Le16(fmt);
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            blockAlign = Le16(fmt + 12);
            bits = Le16(fmt + 14);
            if (tag == kTagExtensible)
            {
                if (size < 40 || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0)
                {
                    error = "unsupported extensible format";
                    return false;
                }
                mInfo.channelMask = Le32(fmt + 20);
                tag = Le16(fmt + 24);
                mInfo.format |= kWavExtensibleFlag;
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
            {
                error = "data chunk before the format chunk";
                return false;
            }
            // A size beyond the end of the file (a file still being written, or 0xFFFFFFFF
            // from a streaming writer) counts up to the end of the file.
            const int64_t dataBytes = std::min<int64_t>(size, fileSize - bodyStart);
            mDataOffset = bodyStart;
            if (!EncodingFor(tag, bits, mEncoding))
            {
                error = "unsupported sample format (format tag " + std::to_string(tag) + ", " +
                        std::to_string(bits) + " bits)";
                return false;
            }
            if (channels < 1 || channels > kMaxChannels || rate == 0 ||
                blockAlign != channels * bits / 8 || rate > 0x7FFFFFFF)
            {
                error = "inconsistent format chunk";
                return false;
            }
            mBlockAlign = blockAlign;
            mInfo.sampleRate = static_cast<int>(rate);
            mInfo.channels = channels;
            mInfo.frames = dataBytes / blockAlign;
            if (size != kStreamingDataSize && dataBytes < size)
            {
                mInfo.declaredFrames = size / blockAlign;
            }
            mInfo.format |= static_cast<int>(mEncoding);
            mInfo.builtinWavFormat = mInfo.format;
            mInfo.description = std::string("WAV, ") + WavEncodingName(mEncoding);
            mFramesLeft = mInfo.frames;
            if (mKeepMetadata && size != kStreamingDataSize && dataBytes == size)
            {
                readTrailingChunks(bodyStart + size + (size & 1), formEnd, kept);
            }
            return Seek(mFile, mDataOffset, SEEK_SET) == 0;
        }
        else if (mKeepMetadata &&
                 !IsWavLayoutChunk(std::string(reinterpret_cast<const char*>(chunk), 4)))
        {
            const std::string id(reinterpret_cast<const char*>(chunk), 4);
            if (size > kMaxMetadataBytes)
            {
                AddTooLarge(mInfo.metadata, id);
            }
            else if (bodyStart + size <= fileSize)
            {
                std::vector<unsigned char> body(size);
                if (std::fread(body.data(), 1, size, mFile) != size)
                {
                    error = "read error";
                    return false;
                }
                AddWavChunk(mInfo.metadata, id, std::move(body), false, kept);
            }
        }
        const int64_t next = bodyStart + size + (size & 1);
        if (next > fileSize || Seek(mFile, next, SEEK_SET) != 0)
        {
            error = haveFormat ? "no data chunk" : "no format chunk";
            return false;
        }
    }
}

void WavReader::readTrailingChunks(int64_t at, int64_t end, size_t& kept)
{
    while (at + 8 <= end && Seek(mFile, at, SEEK_SET) == 0)
    {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, mFile) != sizeof chunk)
        {
            return;
        }
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        const uint32_t size = Le32(chunk + 4);
        if (at + 8 + size > end)
        {
            mInfo.metadata.notCarried.push_back(
                "\"" + id + "\" after the audio (it ends before its stated size)");
            return;
        }
        if (size > kMaxMetadataBytes)
        {
            AddTooLarge(mInfo.metadata, id);
        }
        else
        {
            std::vector<unsigned char> body(size);
            if (std::fread(body.data(), 1, size, mFile) != size)
            {
                return;
            }
            AddWavChunk(mInfo.metadata, id, std::move(body), true, kept);
        }
        at += int64_t{8} + size + (size & 1);
    }
}

bool WavReader::rewind(std::string& error)
{
    if (Seek(mFile, mDataOffset, SEEK_SET) != 0)
    {
        error = "cannot seek to the start of the audio data";
        return false;
    }
    mFramesLeft = mInfo.frames;
    return true;
}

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
        if (mBytes.size() < bytes)
        {
            mBytes.resize(bytes);
        }
        target = mBytes.data();
    }
    const size_t got = std::fread(target, 1, bytes, mFile);
    if (got < bytes && std::ferror(mFile))
    {
        error = "read error";
        return -1;
    }
    const int64_t framesRead = static_cast<int64_t>(got / static_cast<size_t>(mBlockAlign));
    mFramesLeft = framesRead < wanted ? 0 : mFramesLeft - framesRead;
    const size_t count = static_cast<size_t>(framesRead) * static_cast<size_t>(mInfo.channels);
    if (!FloatsAsStored(mEncoding))
    {
        DecodeWavSamples(mEncoding, mBytes.data(), samples, count);
    }
    return framesRead;
}

} // namespace calvento::host
