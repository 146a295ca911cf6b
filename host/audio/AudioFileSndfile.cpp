#include "host/audio/AudioFile.h"

#include "host/audio/Dither.h"
#include "host/audio/SampleCodec.h"
#include "host/audio/SndfileFormats.h"
#include "host/audio/SndfileMetadata.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

namespace calvento::host
{
namespace
{

class SndfileReader final : public AudioReader
{
public:
    SndfileReader(SNDFILE* file, const SF_INFO& sf, std::string path)
        : mFile(file), mPath(std::move(path))
    {
        mInfo.sampleRate = sf.samplerate;
        mInfo.channels = sf.channels;
        mInfo.frames = sf.seekable ? static_cast<int64_t>(sf.frames) : -1;
        mInfo.format = sf.format;
        mInfo.description = DescribeSndfileFormat(sf.format);
    }
    ~SndfileReader() override
    {
        if (mFile != nullptr)
        {
            sf_close(mFile);
        }
    }
    SndfileReader(const SndfileReader&) = delete;
    SndfileReader& operator=(const SndfileReader&) = delete;

    const AudioInfo& info() const override { return mInfo; }
    AudioInfo& editInfo() { return mInfo; }
    SNDFILE* file() { return mFile; }

    bool rewind(std::string& error) override
    {
        if (sf_seek(mFile, 0, SEEK_SET) == 0)
        {
            return true;
        }
        // Formats without seeking support are opened again from the start.
        sf_close(mFile);
        SF_INFO sf = {};
        mFile = sf_open(mPath.c_str(), SFM_READ, &sf);
        if (mFile == nullptr)
        {
            error = "cannot reopen " + mPath + ": " + sf_strerror(nullptr);
            return false;
        }
        return true;
    }

    int64_t read(float* samples, int64_t frames, std::string& error) override
    {
        const sf_count_t got = sf_readf_float(mFile, samples, frames);
        if (got < frames && sf_error(mFile) != SF_ERR_NO_ERROR)
        {
            error = std::string("read error: ") + sf_strerror(mFile);
            return -1;
        }
        return static_cast<int64_t>(got);
    }

private:
    SNDFILE* mFile;
    std::string mPath;
    AudioInfo mInfo;
};

// The word length of an integer sample format libsndfile writes, 0 for others.
int IntegerBits(int format)
{
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    case SF_FORMAT_PCM_16:
        return 16;
    case SF_FORMAT_PCM_24:
        return 24;
    default:
        return 0;
    }
}

class SndfileWriter final : public AudioWriter
{
public:
    SndfileWriter(SNDFILE* file, int channels, int ditherBits)
        : mFile(file), mChannels(channels),
          mDither(ditherBits > 0 ? std::make_unique<TpdfDither>(ditherBits) : nullptr)
    {
    }
    ~SndfileWriter() override
    {
        if (mFile != nullptr)
        {
            sf_close(mFile);
        }
    }
    SndfileWriter(const SndfileWriter&) = delete;
    SndfileWriter& operator=(const SndfileWriter&) = delete;

    bool write(const float* samples, int64_t frames, std::string& error) override
    {
        const int64_t clipped = static_cast<int64_t>(CountBeyondFullScale(
            samples, static_cast<size_t>(frames) * static_cast<size_t>(mChannels)));
        if (mDither != nullptr)
        {
            samples = mDither->apply(samples,
                                     static_cast<size_t>(frames) * static_cast<size_t>(mChannels));
        }
        if (sf_writef_float(mFile, samples, frames) != frames)
        {
            error = std::string("write error: ") + sf_strerror(mFile);
            return false;
        }
        mClipped += clipped;
        return true;
    }
    int64_t clippedSamples() const override { return mClipped; }

    bool close(std::string& error) override
    {
        const int status = sf_error(mFile);
        std::string message = sf_strerror(mFile);
        const int closeResult = sf_close(mFile);
        mFile = nullptr;
        if (status != SF_ERR_NO_ERROR || closeResult != 0)
        {
            error = "cannot complete the file: " + message;
            return false;
        }
        return true;
    }

private:
    SNDFILE* mFile;
    int mChannels;
    std::unique_ptr<TpdfDither> mDither;
    int64_t mClipped = 0; // samples beyond full scale, as written before any dither
};

bool IsWavContainer(int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// libsndfile's name for a format of the built-in WAV layer.
int SndfileFormatOf(int builtin)
{
    const int major = (builtin & kWavExtensibleFlag) != 0 ? SF_FORMAT_WAVEX : SF_FORMAT_WAV;
    switch (static_cast<WavEncoding>(builtin & 0xFF))
    {
    case WavEncoding::Pcm8:
        return major | SF_FORMAT_PCM_U8;
    case WavEncoding::Pcm16:
        return major | SF_FORMAT_PCM_16;
    case WavEncoding::Pcm24:
        return major | SF_FORMAT_PCM_24;
    case WavEncoding::Pcm32:
        return major | SF_FORMAT_PCM_32;
    case WavEncoding::Float32:
        return major | SF_FORMAT_FLOAT;
    case WavEncoding::Float64:
        return major | SF_FORMAT_DOUBLE;
    }
    return 0;
}

// The built-in WAV layer's format for a libsndfile WAV format, 0 for one it does not write.
int BuiltinFormatOf(int format)
{
    const int extensible =
        (format & SF_FORMAT_TYPEMASK) == SF_FORMAT_WAVEX ? kWavExtensibleFlag : 0;
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_PCM_U8:
        return extensible | static_cast<int>(WavEncoding::Pcm8);
    case SF_FORMAT_PCM_16:
        return extensible | static_cast<int>(WavEncoding::Pcm16);
    case SF_FORMAT_PCM_24:
        return extensible | static_cast<int>(WavEncoding::Pcm24);
    case SF_FORMAT_PCM_32:
        return extensible | static_cast<int>(WavEncoding::Pcm32);
    case SF_FORMAT_FLOAT:
        return extensible | static_cast<int>(WavEncoding::Float32);
    case SF_FORMAT_DOUBLE:
        return extensible | static_cast<int>(WavEncoding::Float64);
    default:
        return 0;
    }
}

// What went wrong opening `path`, in words of our own: libsndfile's texts ("System error :
// ...", "Format not recognised.") are for its developers.
std::string OpenFailure(const std::string& path, int savedErrno)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_status status = fs::status(fs::u8path(path), failure);
    if (!fs::exists(status))
        return "there is no such file";
    if (fs::is_directory(status))
        return "it is a folder";
    std::string text = sf_strerror(nullptr);
    const std::string systemPrefix = "System error : ";
    if (text.compare(0, systemPrefix.size(), systemPrefix) == 0)
    {
        return savedErrno != 0 ? std::string(std::strerror(savedErrno))
                               : text.substr(systemPrefix.size());
    }
    while (!text.empty() && (text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return "not an audio file this build reads (" + text + ")";
}

} // namespace

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error,
                                             bool metadata)
{
    namespace fs = std::filesystem;
    std::error_code failure;
    const fs::file_status status = fs::status(fs::u8path(path), failure);
    if (!fs::exists(status) || fs::is_directory(status))
    {
        error = "cannot read " + path + ": " + OpenFailure(path, 0);
        return nullptr;
    }
    // WAV files go through the built-in layer, as on Windows: the same samples, chunks and
    // refusals on both systems. libsndfile reads the other formats, and WAV files of sample
    // formats the built-in layer does not decode.
    WavOpenFailure wavFailure = WavOpenFailure::None;
    std::string detail;
    std::unique_ptr<WavReader> wav = WavReader::open(path, detail, metadata, &wavFailure);
    if (wav != nullptr)
    {
        AudioInfo& info = wav->editInfo();
        info.format = SndfileFormatOf(info.builtinWavFormat);
        // RF64 and BW64 files keep the reader's own name for their form.
        const std::string form = info.description.substr(0, info.description.find(", "));
        const std::string described = DescribeSndfileFormat(info.format);
        const size_t samples = described.find(", ");
        info.description = form == "WAV" || samples == std::string::npos
                               ? described
                               : form + described.substr(samples);
        return wav;
    }
    if (wavFailure == WavOpenFailure::Refused)
    {
        error = "cannot read " + detail;
        return nullptr;
    }
    SF_INFO sf = {};
    errno = 0;
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + OpenFailure(path, errno);
        return nullptr;
    }
    if (sf.channels < 1 || sf.samplerate < 1)
    {
        sf_close(file);
        error = "cannot read " + path + ": no audio channels";
        return nullptr;
    }
    auto reader = std::make_unique<SndfileReader>(file, sf, path);
    if (metadata && IsWavContainer(sf.format))
    {
        ReadWavChunks(reader->file(), reader->editInfo().metadata);
    }
    else if (metadata)
    {
        ReadLibsndfileMetadata(reader->file(), reader->editInfo().metadata);
    }
    return reader;
}

std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::vector<std::string>& notCarried,
                                               std::string& error)
{
    const AudioMetadata& metadata = like.metadata;
    notCarried.insert(notCarried.end(), metadata.notCarried.begin(), metadata.notCarried.end());
    const int builtinFormat =
        like.builtinWavFormat != 0 ? like.builtinWavFormat : BuiltinFormatOf(like.format);
    if (IsWavContainer(like.format) && builtinFormat != 0)
    {
        // WAV files are written by the built-in layer, as on Windows: the same bytes on both
        // systems, the speaker mask kept, the chunks as they are where they were, RF64 past
        // 4 GiB; an output named .rf64 (the only one given RF64 as its container) is RF64 whatever
        // its length.
        AudioInfo builtin = like;
        builtin.format = builtinFormat;
        const bool askedForRf64 = (like.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
        return WavWriter::create(path, builtin, error, askedForRf64 ? 0 : wav::kMaxRiffBytes);
    }
    SF_INFO sf = {};
    sf.samplerate = like.sampleRate;
    sf.channels = like.channels;
    sf.format = like.format;
    if (!sf_format_check(&sf))
    {
        error = "cannot write " + like.description + " files";
        return nullptr;
    }
    errno = 0;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &sf);
    if (file == nullptr)
    {
        const int saved = errno;
        error = "cannot create " + path + ": " +
                (saved != 0 ? std::strerror(saved) : sf_strerror(nullptr));
        return nullptr;
    }
    // No PEAK chunk: it carries a time stamp, and the same audio should give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer formats clip out-of-range samples instead of wrapping them around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    for (const MetadataChunk& chunk : metadata.chunks)
    {
        // A format or WAV sample format the built-in layer does not write: libsndfile places
        // the chunks itself, before the audio, and keeps them as they are only when their
        // size is a multiple of 4 bytes (it pads the others).
        SF_CHUNK_INFO info = {};
        std::memcpy(info.id, chunk.id.data(), 4);
        info.id_size = 4;
        info.datalen = static_cast<unsigned>(chunk.body.size());
        info.data = const_cast<unsigned char*>(chunk.body.data());
        if (chunk.body.size() % 4 != 0 || sf_set_chunk(file, &info) != SF_ERR_NO_ERROR)
        {
            notCarried.push_back("\"" + chunk.id + "\" (" +
                                 like.description.substr(0, like.description.find(',')) +
                                 " files written by libsndfile cannot hold it as it is)");
        }
    }
    for (const auto& [type, text] : metadata.strings)
    {
        if (sf_set_string(file, type, text.c_str()) != SF_ERR_NO_ERROR)
        {
            notCarried.push_back("the string \"" + text + "\"");
        }
    }
    if (!metadata.cues.empty() &&
        sf_command(file, SFC_SET_CUE, const_cast<unsigned char*>(metadata.cues.data()),
                   static_cast<int>(metadata.cues.size())) != SF_TRUE)
    {
        notCarried.push_back("the cue points");
    }
    if (!metadata.broadcast.empty() &&
        sf_command(file, SFC_SET_BROADCAST_INFO,
                   const_cast<unsigned char*>(metadata.broadcast.data()),
                   static_cast<int>(metadata.broadcast.size())) != SF_TRUE)
    {
        notCarried.push_back("the broadcast info");
    }
    return std::make_unique<SndfileWriter>(file, like.channels,
                                           like.dither ? IntegerBits(like.format) : 0);
}

} // namespace calvento::host
