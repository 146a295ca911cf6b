/*
 * Backs the host's audio file functions with the built-in WAV reader and writer alone, so a path
 * that WavReader refuses is an error and no other format is tried.
 */
#include "host/AudioFile.h"
#include "host/WavFile.h"

namespace calvento::host
{

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error,
                                             bool metadata)
{
    std::string detail;
    std::unique_ptr<WavReader> reader = WavReader::open(path, detail, metadata);
    if (reader == nullptr)
    {
        // On success `error` keeps whatever the caller had in it; only the null return tells of
        // failure.
        error = "cannot read " + detail;
        return nullptr;
    }
    return reader;
}

std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::vector<std::string>& notCarried,
                                               std::string& error)
{
    // Appended, so entries already in the caller's list stay, and added before the file is
    // created, so they are there even when creation fails.
    notCarried.insert(notCarried.end(), like.metadata.notCarried.begin(),
                      like.metadata.notCarried.end());
    return WavWriter::create(path, like, error);
}

const char* AudioFormatsNote()
{
    return "Audio files: this Windows build reads and writes WAV files only (PCM 16, 24 or "
           "32-bit, float 32 or 64-bit); the output keeps the input's sample format, sample "
           "rate and channel count.";
}

} // namespace calvento::host
