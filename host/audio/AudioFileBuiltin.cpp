#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"

#include <filesystem>

namespace calvento::host
{

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error,
                                             bool metadata)
{
    std::string detail;
    std::unique_ptr<WavReader> reader = WavReader::open(path, detail, metadata);
    if (reader == nullptr)
    {
        // The common cases in the words the native build uses.
        namespace fs = std::filesystem;
        std::error_code failure;
        const fs::file_status status = fs::status(fs::u8path(path), failure);
        if (!fs::exists(status))
            error = "cannot read " + path + ": there is no such file";
        else if (fs::is_directory(status))
            error = "cannot read " + path + ": it is a folder";
        else
            error = "cannot read " + detail;
        return nullptr;
    }
    return reader;
}

std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::vector<std::string>& notCarried,
                                               std::string& error)
{
    notCarried.insert(notCarried.end(), like.metadata.notCarried.begin(),
                      like.metadata.notCarried.end());
    return WavWriter::create(path, like, error);
}

bool ChooseOutputFormat(const std::string& outputPath, AudioInfo&, std::string&, std::string& error)
{
    static const char* const kOtherAudio[] = {"aif", "aiff", "flac", "ogg", "mp3", "m4a",
                                              "aac", "opus", "wma",  "mp4", "oga", "caf",
                                              "w64", "rf64", "au",   "snd", "aifc"};
    const std::string extension = LowerExtension(outputPath);
    for (const char* other : kOtherAudio)
    {
        if (extension == other)
        {
            error = "cannot write ." + extension + " files: this Windows build writes .wav only";
            return false;
        }
    }
    return true;
}

const char* AudioFormatsNote()
{
    return "Audio files: this Windows build reads and writes WAV files only (PCM 16, 24 or "
           "32-bit, float 32 or 64-bit); the output keeps the input's sample format, sample "
           "rate and channel count, and an OUT named for another audio format (.flac, .aif, "
           "...) is refused.";
}

} // namespace calvento::host
