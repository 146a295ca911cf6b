// Feeds arbitrary bytes to the offline host's built-in WAV reader as the chunks of a RIFF,
// RF64 or BW64 WAVE file (the 12-byte head is added, chosen by the first byte, so that inputs
// reach the chunk walk), reads every frame the reader finds, in two passes as a render does,
// and lists the metadata: what is kept stays within its bounds, and a file written with it
// lists the same chunks again, in the same order.

#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

using calvento::host::AudioMetadata;

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

bool SameChunks(const AudioMetadata& a, const AudioMetadata& b)
{
    if (a.chunks.size() != b.chunks.size())
        return false;
    for (size_t i = 0; i < a.chunks.size(); ++i)
    {
        if (a.chunks[i].id != b.chunks[i].id || a.chunks[i].body != b.chunks[i].body ||
            a.chunks[i].afterAudio != b.chunks[i].afterAudio)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / "calvento-fuzz-wav-reader.wav").string();
    static const std::string copy =
        (std::filesystem::temp_directory_path() / "calvento-fuzz-wav-reader-copy.wav").string();
    if (size == 0)
        return 0;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    static const char* const kForms[] = {"RIFF", "RF64", "BW64"};
    const char* form = kForms[data[0] % 3];
    const unsigned char head[12] = {static_cast<unsigned char>(form[0]),
                                    static_cast<unsigned char>(form[1]),
                                    static_cast<unsigned char>(form[2]),
                                    static_cast<unsigned char>(form[3]),
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    0xFF,
                                    'W',
                                    'A',
                                    'V',
                                    'E'};
    std::fwrite(head, 1, sizeof head, file);
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);

    std::string error;
    auto reader = calvento::host::WavReader::open(path, error);
    if (reader != nullptr)
    {
        const AudioMetadata& metadata = reader->info().metadata;
        Check(metadata.chunks.size() <= calvento::host::kMaxMetadataChunks);
        Check(metadata.notCarried.size() <= calvento::host::wav::kMaxChunksNamed + 2);
        std::vector<float> block(static_cast<size_t>(reader->info().channels) * 64);
        for (int pass = 0; pass < 2 && reader->rewind(error); ++pass)
        {
            while (reader->read(block.data(), 64, error) > 0)
            {
            }
        }
        // The metadata written around a few frames lists the same again.
        calvento::host::AudioInfo like = reader->info();
        like.frames = 3;
        auto writer = calvento::host::WavWriter::create(copy, like, error);
        if (writer != nullptr)
        {
            std::fill(block.begin(), block.end(), 0.25f);
            const bool written = block.size() >= static_cast<size_t>(like.channels) * 3 &&
                                 writer->write(block.data(), 3, error) && writer->close(error);
            writer.reset();
            if (written)
            {
                auto again = calvento::host::WavReader::open(copy, error);
                Check(again != nullptr && again->info().frames == 3 &&
                      SameChunks(again->info().metadata, metadata));
            }
        }
        std::remove(copy.c_str());
    }
    std::remove(path.c_str());
    return 0;
}
