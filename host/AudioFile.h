#pragma once

// Streaming audio file access for the offline host, behind one small interface. Native
// builds read and write through libsndfile (WAV, AIFF, FLAC and the other formats it
// handles); the Windows build has a built-in reader and writer for WAV files with PCM 16,
// 24 or 32-bit or float 32 or 64-bit samples. Samples travel as interleaved floats in the
// range -1 to 1, block by block; nothing holds a whole file.

#include <cstdint>
#include <memory>
#include <string>

namespace calvento::host
{

// What a file holds. `format` and `channelMask` belong to the backend that opened the
// file: hand the same AudioInfo to CreateAudioWriter to write a file of the same kind.
struct AudioInfo
{
    int sampleRate = 0;
    int channels = 0;
    int64_t frames = -1; // -1 when the file does not tell its length
    // The length the header gives when the file ends before it (a WAV file cut short; `frames`
    // then counts the whole frames present); otherwise -1.
    int64_t declaredFrames = -1;
    int format = 0;
    uint32_t channelMask = 0;
    std::string description; // e.g. "WAV, PCM 16-bit"
};

class AudioReader
{
public:
    virtual ~AudioReader() = default;

    virtual const AudioInfo& info() const = 0;

    // Moves back to the first frame. False when that fails; the reader is then unusable.
    virtual bool rewind(std::string& error) = 0;

    // Reads up to `frames` interleaved frames into `samples` (frames × channels floats).
    // Returns the frames read (0 at the end of the file) or -1 on a read error.
    virtual int64_t read(float* samples, int64_t frames, std::string& error) = 0;
};

class AudioWriter
{
public:
    virtual ~AudioWriter() = default;

    // Appends `frames` interleaved frames. Values outside -1 to 1 are clipped for integer
    // sample formats. False on a write error.
    virtual bool write(const float* samples, int64_t frames, std::string& error) = 0;

    // Completes the file (header sizes) and closes it. False when that fails. A writer
    // destroyed without close() leaves an incomplete file for the caller to remove.
    virtual bool close(std::string& error) = 0;
};

// Opens `path` for reading. Null with a message in `error` when the file cannot be opened or
// is not an audio file this build reads.
std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error);

// Creates (or truncates) `path` for a file with the rate, channel count and sample format
// of `like`, which came from OpenAudioReader. Null with a message in `error` on failure.
std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::string& error);

// One line for the usage text: which files this build reads and writes.
const char* AudioFormatsNote();

} // namespace calvento::host
