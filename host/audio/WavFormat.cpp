#include "host/audio/WavFormat.h"

#include <cerrno>
#include <cstring>

namespace calvento::host
{
namespace wav
{

int Seek(std::FILE* file, int64_t offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, offset, whence);
#endif
}

int64_t Tell(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

bool EncodingFor(uint16_t tag, int bits, WavEncoding& encoding)
{
    if (tag == kTagPcm)
    {
        switch (bits)
        {
        case 8:
            encoding = WavEncoding::Pcm8;
            return true;
        case 16:
            encoding = WavEncoding::Pcm16;
            return true;
        case 24:
            encoding = WavEncoding::Pcm24;
            return true;
        case 32:
            encoding = WavEncoding::Pcm32;
            return true;
        default:
            return false;
        }
    }
    if (tag == kTagFloat)
    {
        switch (bits)
        {
        case 32:
            encoding = WavEncoding::Float32;
            return true;
        case 64:
            encoding = WavEncoding::Float64;
            return true;
        default:
            return false;
        }
    }
    return false;
}

std::string SystemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

} // namespace wav

const char* WavEncodingName(WavEncoding encoding)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        return "PCM 8-bit";
    case WavEncoding::Pcm16:
        return "PCM 16-bit";
    case WavEncoding::Pcm24:
        return "PCM 24-bit";
    case WavEncoding::Pcm32:
        return "PCM 32-bit";
    case WavEncoding::Float32:
        return "float 32-bit";
    case WavEncoding::Float64:
        return "float 64-bit";
    }
    return "unknown";
}

void AddTooLarge(AudioMetadata& metadata, const std::string& id)
{
    metadata.notCarried.push_back("\"" + id + "\" (beyond the " +
                                  std::to_string(kMaxMetadataBytes >> 20) +
                                  " MB of metadata an output keeps)");
}

bool IsWavLayoutChunk(const std::string& id)
{
    return id == "fmt " || id == "fact" || id == "data" || id == "ds64";
}

void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, size_t& total)
{
    if (IsWavLayoutChunk(id))
    {
        if (afterAudio)
        {
            metadata.notCarried.push_back("\"" + id +
                                          "\" after the audio (the output has its own)");
        }
        return;
    }
    if (id == "PEAK")
    {
        metadata.notCarried.push_back("\"PEAK\" (the peak levels of the unprocessed audio)");
        return;
    }
    if (total + body.size() > kMaxMetadataBytes)
    {
        AddTooLarge(metadata, id);
        return;
    }
    total += body.size();
    MetadataChunk chunk;
    chunk.id = id;
    chunk.body = std::move(body);
    chunk.afterAudio = afterAudio;
    metadata.chunks.push_back(std::move(chunk));
}

} // namespace calvento::host
