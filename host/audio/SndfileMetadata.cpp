/*
 * Fills an AudioMetadata from an open libsndfile handle in one of two ways. ReadLibsndfileMetadata
 * takes strings, cue points and broadcast info through the library's own calls, then carries over
 * the chunks those calls and the file layout don't account for. ReadWavChunks takes no such
 * shortcut: it offers each chunk after the form, in file order, and records which side of the
 * audio it was on. Both walk the chunk iterator, identify a chunk before reading its body, and
 * pass one budget through the walk that is closed once at the end.
 */
#include "host/audio/SndfileMetadata.h"

#include "host/audio/WavFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <vector>

namespace calvento::host
{
namespace
{

// The id and size of the chunk at `it`. libsndfile hands out a chunk's id only with its data:
// it is asked for none of the data.
bool ChunkIdAndSize(SF_CHUNK_ITERATOR* it, std::string& id, unsigned& size)
{
    SF_CHUNK_INFO chunk = {};
    if (sf_get_chunk_size(it, &chunk) != SF_ERR_NO_ERROR)
    {
        return false;
    }
    // Saved now because datalen is set to 0 below for the second call.
    size = chunk.datalen;
    unsigned char none = 0;
    chunk.data = &none;
    chunk.datalen = 0;
    if (sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
    {
        return false;
    }
    // The explicit length keeps padding, so "fmt " stays four characters and matches the names
    // compared against later.
    id.assign(chunk.id, std::min<size_t>(chunk.id_size, 4));
    return true;
}

} // namespace

void ReadLibsndfileMetadata(SNDFILE* file, AudioMetadata& metadata)
{
    for (int type = SF_STR_FIRST; type <= SF_STR_LAST; ++type)
    {
        if (const char* text = sf_get_string(file, type))
        {
            metadata.strings.emplace_back(type, text);
        }
    }
    uint32_t cueCount = 0;
    if (sf_command(file, SFC_GET_CUE_COUNT, &cueCount, sizeof cueCount) == SF_TRUE && cueCount > 0)
    {
        // The library's cue layout is a 32-bit count followed by the points, so 3 cues need 4 + 3
        // * sizeof(SF_CUE_POINT) bytes.
        std::vector<unsigned char> cues(sizeof(uint32_t) + cueCount * sizeof(SF_CUE_POINT));
        if (sf_command(file, SFC_GET_CUE, cues.data(), static_cast<int>(cues.size())) == SF_TRUE)
        {
            metadata.cues = std::move(cues);
        }
    }
    // SF_BROADCAST_INFO with room for a coding history of 16384 bytes.
    std::vector<unsigned char> broadcast(sizeof(SF_BROADCAST_INFO) + 16384);
    if (sf_command(file, SFC_GET_BROADCAST_INFO, broadcast.data(),
                   static_cast<int>(broadcast.size())) == SF_TRUE)
    {
        // The buffer is kept at its full allocated size, not cut to the history's actual length.
        metadata.broadcast = std::move(broadcast);
    }
    // Chunks of the file's layout, and those the strings and cue points above stand for.
    static const char* const kKnown[] = {"FORM", "COMM", "SSND", "FVER", "NAME", "AUTH",
                                         "(c) ", "ANNO", "MARK", "RIFF", "RF64", "ds64",
                                         "fmt ", "data", "fact", "bext", "LIST", "cue "};
    WavChunkBudget kept;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, nullptr); it != nullptr;
         it = sf_next_chunk_iterator(it))
    {
        std::string id;
        unsigned size = 0;
        if (!ChunkIdAndSize(it, id, size))
        {
            continue;
        }
        if (std::find(std::begin(kKnown), std::end(kKnown), id) != std::end(kKnown))
        {
            continue;
        }
        // Any other chunk goes to the writer, which hands it to sf_set_chunk where libsndfile
        // keeps it as it is.
        if (!AdmitWavChunk(metadata, id, size, false, kept))
        {
            continue;
        }
        std::vector<unsigned char> body(size);
        SF_CHUNK_INFO chunk = {};
        chunk.datalen = size;
        chunk.data = body.data();
        // An empty chunk skips the read and is carried with an empty body.
        if (size > 0 && sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
        {
            metadata.notCarried.push_back("\"" + id + "\" (it cannot be read)");
        }
        else
        {
            MetadataChunk carried;
            carried.id = id;
            carried.body = std::move(body);
            metadata.chunks.push_back(std::move(carried));
        }
    }
    CloseWavChunkBudget(metadata, kept);
}

void ReadWavChunks(SNDFILE* file, AudioMetadata& metadata)
{
    bool afterAudio = false;
    bool first = true;
    WavChunkBudget kept;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, nullptr); it != nullptr;
         it = sf_next_chunk_iterator(it))
    {
        std::string id;
        unsigned size = 0;
        if (!ChunkIdAndSize(it, id, size))
        {
            continue;
        }
        // Only the first chunk identified can be the form; a later one with such an id is treated
        // like any other.
        if (first && (id == "RIFF" || id == "RIFX" || id == "RF64"))
        {
            first = false;
            continue; // the form itself
        }
        first = false;
        if (id == "data")
        {
            afterAudio = true;
        }
        // The flag is already up when "data" itself gets here, hence the extra test: for fmt,
        // data, LIST the argument is false, false, true.
        if (!AdmitWavChunk(metadata, id, size, afterAudio && id != "data", kept))
        {
            continue;
        }
        std::vector<unsigned char> body(size);
        SF_CHUNK_INFO chunk = {};
        chunk.datalen = size;
        chunk.data = body.data();
        if (size > 0 && sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
        {
            metadata.notCarried.push_back("\"" + id + "\" (it cannot be read)");
            continue;
        }
        MetadataChunk carried;
        carried.id = id;
        carried.body = std::move(body);
        carried.afterAudio = afterAudio;
        metadata.chunks.push_back(std::move(carried));
    }
    CloseWavChunkBudget(metadata, kept);
}

} // namespace calvento::host
