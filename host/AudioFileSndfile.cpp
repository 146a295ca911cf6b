#include "host/AudioFile.h"

#include <sndfile.h>

#include <cstdio>

namespace calvento::host
{
namespace
{

std::string Describe(int format)
{
    SF_FORMAT_INFO major = {};
    major.format = format & SF_FORMAT_TYPEMASK;
    SF_FORMAT_INFO minor = {};
    minor.format = format & SF_FORMAT_SUBMASK;
    std::string text = sf_command(nullptr, SFC_GET_FORMAT_INFO, &major, sizeof major) == 0 &&
                               major.extension != nullptr
                           ? major.extension
                           : "audio";
    for (char& c : text)
    {
        c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &minor, sizeof minor) == 0 && minor.name)
    {
        text += std::string(", ") + minor.name;
    }
    return text;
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
        mInfo.description = Describe(sf.format);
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

class SndfileWriter final : public AudioWriter
{
public:
    explicit SndfileWriter(SNDFILE* file) : mFile(file) {}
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
    SNDFILE* mFile;
};

} // namespace

std::unique_ptr<AudioReader> OpenAudioReader(const std::string& path, std::string& error)
{
    SF_INFO sf = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &sf);
    if (file == nullptr)
    {
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    if (sf.channels < 1 || sf.samplerate < 1)
    {
        sf_close(file);
        error = "cannot read " + path + ": no audio channels";
        return nullptr;
    }
    return std::make_unique<SndfileReader>(file, sf, path);
}

std::unique_ptr<AudioWriter> CreateAudioWriter(const std::string& path, const AudioInfo& like,
                                               std::string& error)
{
    SF_INFO sf = {};
    sf.samplerate = like.sampleRate;
    sf.channels = like.channels;
    sf.format = like.format;
    if (!sf_format_check(&sf))
    {
        error = "cannot write " + like.description + " files";
        return nullptr;
    }
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &sf);
    if (file == nullptr)
    {
        error = "cannot create " + path + ": " + sf_strerror(nullptr);
        return nullptr;
    }
    // No PEAK chunk: it carries a time stamp, and the same audio should give the same bytes.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    // Integer formats clip out-of-range samples instead of wrapping them around.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return std::make_unique<SndfileWriter>(file);
}

const char* AudioFormatsNote()
{
    return "Audio files: WAV, AIFF, FLAC and the other formats libsndfile reads; the output "
           "keeps the input's format, sample rate and channel count.";
}

} // namespace calvento::host
