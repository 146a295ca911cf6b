#include "host/audio/AudioFile.h"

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

// Sample data that this file moves itself, with sf_read_raw and sf_write_raw in large
// pieces and conversion loops over whole pieces: libsndfile would convert and transfer it in
// pieces of a few kilobytes. The conversions give exactly the values libsndfile gives
// (reading with normalisation, writing with clipping on). Other layouts go through
// libsndfile's own conversion.
enum class RawSamples
{
    None,
    Float32, // little-endian IEEE float, the host's own samples
    Pcm16,   // little-endian
    Pcm24,   // little-endian
};

int RawSampleBytes(RawSamples raw)
{
    return raw == RawSamples::Float32 ? 4 : raw == RawSamples::Pcm24 ? 3 : 2;
}

// Only WAV files: their data chunk holds the samples as they are (FLAC, for one, has the
// same sub-format codes for compressed data).
RawSamples RawSamplesOf(SNDFILE* file, int format)
{
    const int major = format & SF_FORMAT_TYPEMASK;
    if ((major != SF_FORMAT_WAV && major != SF_FORMAT_WAVEX) ||
        sf_command(file, SFC_RAW_DATA_NEEDS_ENDSWAP, nullptr, 0) != SF_FALSE)
    {
        return RawSamples::None;
    }
    switch (format & SF_FORMAT_SUBMASK)
    {
    case SF_FORMAT_FLOAT:
        return RawSamples::Float32;
    case SF_FORMAT_PCM_16:
        return RawSamples::Pcm16;
    case SF_FORMAT_PCM_24:
        return RawSamples::Pcm24;
    default:
        return RawSamples::None;
    }
}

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
        mRaw = RawSamplesOf(file, sf.format);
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
    void setDeclaredFrames(int64_t frames) { mInfo.declaredFrames = frames; }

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
        if (mRaw != RawSamples::None)
        {
            return readRaw(samples, frames, error);
        }
        const sf_count_t got = sf_readf_float(mFile, samples, frames);
        if (got < frames && sf_error(mFile) != SF_ERR_NO_ERROR)
        {
            error = std::string("read error: ") + sf_strerror(mFile);
            return -1;
        }
        return static_cast<int64_t>(got);
    }

private:
    // Float samples land in `samples` straight; integer ones in mBytes, then converted.
    int64_t readRaw(float* samples, int64_t frames, std::string& error)
    {
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mInfo.channels);
        const size_t width = static_cast<size_t>(RawSampleBytes(mRaw));
        void* target = samples;
        if (mRaw != RawSamples::Float32)
        {
            if (mBytes.size() < count * width)
            {
                mBytes.resize(count * width);
            }
            target = mBytes.data();
        }
        const sf_count_t bytes = static_cast<sf_count_t>(count * width);
        const sf_count_t got = sf_read_raw(mFile, target, bytes);
        if (got < bytes && sf_error(mFile) != SF_ERR_NO_ERROR)
        {
            error = std::string("read error: ") + sf_strerror(mFile);
            return -1;
        }
        const size_t frameBytes = width * static_cast<size_t>(mInfo.channels);
        const size_t framesRead = static_cast<size_t>(got) / frameBytes;
        const size_t samplesRead = framesRead * static_cast<size_t>(mInfo.channels);
        if (mRaw == RawSamples::Pcm16)
        {
            DecodePcm16(mBytes.data(), samples, samplesRead);
        }
        else if (mRaw == RawSamples::Pcm24)
        {
            DecodePcm24(mBytes.data(), samples, samplesRead);
        }
        return static_cast<int64_t>(framesRead);
    }

    SNDFILE* mFile;
    std::string mPath;
    AudioInfo mInfo;
    RawSamples mRaw = RawSamples::None;
    std::vector<unsigned char> mBytes;
};

class SndfileWriter final : public AudioWriter
{
public:
    SndfileWriter(SNDFILE* file, int channels, RawSamples raw)
        : mFile(file), mChannels(channels), mRaw(raw)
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
        if (mRaw != RawSamples::None)
        {
            return writeRaw(samples, frames, error);
        }
        if (sf_writef_float(mFile, samples, frames) != frames)
        {
            error = std::string("write error: ") + sf_strerror(mFile);
            return false;
        }
        return true;
    }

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
    // Float samples leave from `samples` straight; integer ones are converted into mBytes.
    bool writeRaw(const float* samples, int64_t frames, std::string& error)
    {
        const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mChannels);
        const size_t width = static_cast<size_t>(RawSampleBytes(mRaw));
        const void* source = samples;
        if (mRaw != RawSamples::Float32)
        {
            if (mBytes.size() < count * width)
            {
                mBytes.resize(count * width);
            }
            if (mRaw == RawSamples::Pcm16)
            {
                EncodePcm16LikeLibsndfile(samples, mBytes.data(), count);
            }
            else
            {
                EncodePcm24LikeLibsndfile(samples, mBytes.data(), count);
            }
            source = mBytes.data();
        }
        const auto bytes = static_cast<sf_count_t>(count * width);
        if (count > 0 && sf_write_raw(mFile, source, bytes) != bytes)
        {
            error = std::string("write error: ") + sf_strerror(mFile);
            return false;
        }
        return true;
    }

    SNDFILE* mFile;
    int mChannels;
    RawSamples mRaw;
    std::vector<unsigned char> mBytes;
};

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
    // libsndfile counts a WAV file cut short up to its end without a word; the built-in
    // reader tells what the header claimed.
    const int major = sf.format & SF_FORMAT_TYPEMASK;
    if (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX)
    {
        std::string ignored;
        auto wav = WavReader::open(path, ignored, metadata);
        if (wav != nullptr && wav->info().declaredFrames > reader->info().frames)
        {
            reader->setDeclaredFrames(wav->info().declaredFrames);
        }
        if (wav != nullptr)
        {
            // The built-in reader knows where each chunk lies and refuses one that ends
            // before its stated size; libsndfile's iterator would hand such a chunk out
            // filled up with bytes that are not in the file.
            reader->editInfo().builtinWavFormat = wav->info().builtinWavFormat;
            reader->editInfo().channelMask = wav->info().channelMask;
            reader->editInfo().metadata = wav->info().metadata;
        }
        else if (metadata)
        {
            ReadWavChunks(reader->file(), reader->editInfo().metadata);
        }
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
    const int major = like.format & SF_FORMAT_TYPEMASK;
    const bool wav = major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX;
    if (wav && !metadata.chunks.empty() && like.builtinWavFormat != 0)
    {
        // libsndfile would pad every chunk to a multiple of 4 bytes and put them all before
        // the audio; the built-in layer writes them as they are, where they were.
        AudioInfo builtin = like;
        builtin.format = like.builtinWavFormat;
        return WavWriter::create(path, builtin, error, EncodeLikeLibsndfile);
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
    return std::make_unique<SndfileWriter>(file, like.channels, RawSamplesOf(file, like.format));
}

} // namespace calvento::host
