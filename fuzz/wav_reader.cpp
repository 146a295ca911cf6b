// Feeds arbitrary bytes to the offline host's built-in WAV reader as the chunks of a RIFF
// WAVE file (the fixed 12-byte head is added, so that inputs reach the chunk walk), then
// reads every frame the reader finds, in two passes as a render does.

#include "host/audio/WavReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path =
        (std::filesystem::temp_directory_path() / "calvento-fuzz-wav-reader.wav").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    const unsigned char head[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    std::fwrite(head, 1, sizeof head, file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    std::string error;
    auto reader = calvento::host::WavReader::open(path, error);
    if (reader != nullptr)
    {
        std::vector<float> block(static_cast<size_t>(reader->info().channels) * 64);
        for (int pass = 0; pass < 2 && reader->rewind(error); ++pass)
        {
            while (reader->read(block.data(), 64, error) > 0)
            {
            }
        }
    }
    std::remove(path.c_str());
    return 0;
}
