/*
 * Holds what WAV reading and writing share: 64-bit file positions, the mapping from format tag and
 * sample size to an encoding, and the rules for which metadata chunks are kept. A chunk passes
 * through AdmitWavChunk, which charges an accepted one to a WavChunkBudget and otherwise lets
 * DropWavChunk record it where it should be reported. One budget serves one file from its first
 * chunk on. CloseWavChunkBudget comes last, after the walk, to sum up what was counted but not
 * named.
 */
#include "host/audio/WavFormat.h"

#include <cerrno>
#include <cstring>

namespace calvento::host
{
namespace wav
{

// The 64-bit variant matters on Windows, where long has 32 bits and plain fseek cannot address
// positions past 2 GiB.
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

// Expects the tag of the samples themselves: for the extensible form the reader first replaces
// kTagExtensible with the sub-format's tag. On false, `encoding` is left as it was.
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

// Must follow the failed call directly, since another library call in between may overwrite errno.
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

bool IsWavLayoutChunk(const std::string& id)
{
    return id == "fmt " || id == "fact" || id == "data" || id == "ds64";
}

void DropWavChunk(AudioMetadata& metadata, const std::string& id, const std::string& why,
                  uint64_t size, WavChunkBudget& budget)
{
    // The entry is rewritten in place through back(), so nothing else may be added to notCarried
    // between calls that share a budget. A repeat takes no further place among the named chunks,
    // and its size does not go into droppedBytes.
    if (budget.lastRepeats > 0 && id == budget.lastId && why == budget.lastWhy)
    {
        // One more like the last named: "2 \"void\" chunks (beyond ...)".
        ++budget.lastRepeats;
        metadata.notCarried.back() =
            std::to_string(budget.lastRepeats) + " \"" + id + "\" chunks " + why;
        return;
    }
    if (budget.named < wav::kMaxChunksNamed)
    {
        ++budget.named;
        metadata.notCarried.push_back("\"" + id + "\" " + why);
        budget.lastId = id;
        budget.lastWhy = why;
        budget.lastRepeats = 1;
        return;
    }
    // Clearing lastRepeats ends the run: if A was named last and B is counted here, a later A is
    // counted too and does not raise the number in A's entry.
    budget.lastRepeats = 0;
    ++budget.dropped;
    budget.droppedBytes += size;
}

bool AdmitWavChunk(AudioMetadata& metadata, const std::string& id, uint64_t size, bool afterAudio,
                   WavChunkBudget& budget)
{
    if (IsWavLayoutChunk(id))
    {
        if (afterAudio)
        {
            DropWavChunk(metadata, id, "after the audio (the output has its own)", size, budget);
        }
        return false;
    }
    if (id == "PEAK")
    {
        DropWavChunk(metadata, id, "(the peak levels of the unprocessed audio)", size, budget);
        return false;
    }
    // Written as a subtraction because `size` can be a 64-bit value taken from the file, and a sum
    // could wrap round. budget.bytes stays within the limit, as it grows by sizes that passed this
    // test.
    if (size > kMaxMetadataBytes - budget.bytes)
    {
        DropWavChunk(metadata, id,
                     "(beyond the " + std::to_string(kMaxMetadataBytes >> 20) +
                         " MB of metadata an output keeps)",
                     size, budget);
        return false;
    }
    if (budget.chunks >= kMaxMetadataChunks)
    {
        DropWavChunk(metadata, id,
                     "(beyond the " + std::to_string(kMaxMetadataChunks) +
                         " chunks of metadata an output keeps)",
                     size, budget);
        return false;
    }
    // Charged on admission, before the reader allocates or reads the body, so the limits also
    // bound the memory taken.
    budget.bytes += static_cast<size_t>(size);
    ++budget.chunks;
    return true;
}

void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, WavChunkBudget& budget)
{
    if (!AdmitWavChunk(metadata, id, body.size(), afterAudio, budget))
    {
        return;
    }
    MetadataChunk chunk;
    chunk.id = id;
    chunk.body = std::move(body);
    chunk.afterAudio = afterAudio;
    metadata.chunks.push_back(std::move(chunk));
}

void CloseWavChunkBudget(AudioMetadata& metadata, const WavChunkBudget& budget)
{
    if (budget.dropped > 0)
    {
        metadata.notCarried.push_back(std::to_string(budget.dropped) + " more chunks (" +
                                      std::to_string(budget.droppedBytes) + " bytes) beyond the " +
                                      std::to_string(kMaxMetadataChunks) + " chunks and " +
                                      std::to_string(kMaxMetadataBytes >> 20) +
                                      " MB of metadata an output keeps");
    }
}

} // namespace calvento::host
