#pragma once

// Streaming audio file access for the offline host, behind one small interface. Both builds
// have a built-in reader and writer for WAV files with PCM 16, 24 or 32-bit or float 32 or
// 64-bit samples; native builds read and write the other formats libsndfile handles (AIFF,
// FLAC, ...) through libsndfile, loaded when a file first needs it (SndfileLoader.cpp).
// Samples travel as interleaved floats in the range -1 to 1, block by block; nothing holds a
// whole file.

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace calvento::host
{

// One chunk of a WAV file that the output carries byte for byte.
struct MetadataChunk
{
    std::string id; // four characters
    std::vector<unsigned char> body;
    bool afterAudio = false; // it came after the data chunk
};

// What a file says beside its audio, for the output to carry.
struct AudioMetadata
{
    // WAV: every chunk that does not describe the audio's layout, in the file's order.
    std::vector<MetadataChunk> chunks;
    // Other formats (native builds): libsndfile's strings (SF_STR_... type and text) and cue
    // points (an SF_CUES, as bytes), and its broadcast info (an SF_BROADCAST_INFO_VAR).
    std::vector<std::pair<int, std::string>> strings;
    std::vector<unsigned char> cues;
    std::vector<unsigned char> broadcast;
    // What the output will not hold, one entry each, e.g. "PEAK (the peak levels of the
    // unprocessed audio)".
    std::vector<std::string> notCarried;

    bool empty() const
    {
        return chunks.empty() && strings.empty() && cues.empty() && broadcast.empty() &&
               notCarried.empty();
    }
};

// Chunks a WAV file's output does not carry as they are: they describe the audio's layout,
// which the writer writes itself.
bool IsWavLayoutChunk(const std::string& id);

// The part of a file's metadata the output keeps at most: the bodies of all chunks together,
// and the number of chunks; chunks beyond either are named as not carried.
constexpr size_t kMaxMetadataBytes = 64u << 20;
constexpr size_t kMaxMetadataChunks = 4096;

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
    // The built-in WAV layer's format for this file (see WavFormat.h), 0 when it cannot write
    // it. Native builds write WAV files with metadata chunks through that layer.
    int builtinWavFormat = 0;
    AudioMetadata metadata;
    // For a writer: TPDF dither before samples are rounded to an 8, 16 or 24-bit format (off
    // by default; seeded, so the same input gives the same bytes).
    bool dither = false;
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

    // How many of the samples written so far lay beyond full scale (CountBeyondFullScale):
    // those an integer sample format clipped. A writer of a float format may leave them
    // uncounted (0).
    virtual int64_t clippedSamples() const = 0;

    // Completes the file (header sizes) and closes it. False when that fails. A writer
    // destroyed without close() leaves an incomplete file for the caller to remove.
    virtual bool close(std::string& error) = 0;
};

// Opens `path` for reading. Null with a message in `error` when the file cannot be opened or
// is not an audio file this build reads. With `metadata` false, info().metadata stays empty
// (for readers of the samples alone).
std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error,
                                             bool metadata = true);

// Creates (or truncates) `path` for a file with the rate, channel count and sample format
// of `like`, which came from OpenAudioReader, carrying its metadata. What of it the output
// cannot hold is added to `notCarried`. Null with a message in `error` on failure.
std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::vector<std::string>& notCarried,
                                               std::string& error);
inline std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path,
                                                      const AudioInfo& like, std::string& error)
{
    std::vector<std::string> notCarried;
    return CreateAudioWriter(path, like, notCarried, error);
}

// The container OUT's extension asks for, as sox does: `.wav`, `.aif`/`.aiff`, `.flac` (and
// `.ogg`) natively, `.wav` on Windows. `info` (the input's) becomes the output's: the
// container changed where the extension names another one, the sample format kept where the
// container holds it (else the nearest it holds, said in `note`); a lossy input written lossy
// again is said in `note` too. Without an extension this build knows, `info` stays the
// input's. False with a message for an audio extension this build cannot write.
bool ChooseOutputFormat(const std::string& outputPath, AudioInfo& info, std::string& note,
                        std::string& error);

// The extension of a path's file name, in lower case, without the dot; empty for none.
inline std::string LowerExtension(const std::string& path)
{
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name) ||
        dot == (name == std::string::npos ? 0 : name + 1))
        return "";
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return extension;
}

// One line for the usage text: which files this build reads and writes.
const char* AudioFormatsNote();

// Whether a file with this extension (lower case, without the dot) is one this build reads as
// audio: what a folder given to render --out-dir contributes.
bool ReadsAudioExtension(const std::string& extension);

} // namespace calvento::host
