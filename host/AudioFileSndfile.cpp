#include "host/AudioFile.h"

#include "host/PcmDecode.h"
#include "host/WavFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__)
// Functions built for SSSE3 and AVX2 and chosen at run time.
#define CALVENTO_SSSE3 1
#include <immintrin.h>
#include <tmmintrin.h>
#endif
#endif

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

constexpr float kPcm32Scale = 2147483648.0f;
// The largest float below 2^31: its 32-bit integer keeps 0x7FFFFF in its top 24 bits.
constexpr float kPcm32Highest = 2147483520.0f;

int32_t RoundToInt(float value)
{
#if defined(__SSE2__)
    return _mm_cvtss_si32(_mm_set_ss(value)); // NaN gives INT32_MIN
#else
    return std::isnan(value) ? INT32_MIN : static_cast<int32_t>(std::lrintf(value));
#endif
}

// libsndfile's rule for integer samples written with clipping: scaled to 32 bits, clipped,
// rounded to nearest (even), and the top bits kept; NaN gives the lowest value (std::min
// and std::max hand back their first argument when a comparison fails).
int32_t ToPcm32(float sample)
{
    return RoundToInt(std::max(std::min(sample * kPcm32Scale, kPcm32Highest), -kPcm32Scale));
}

#if defined(__SSE2__)
// Four samples scaled, clipped and rounded as ToPcm32 does. The operands' order keeps NaN,
// which converts to the lowest value.
__m128i ToPcm32x4(const float* samples)
{
    const __m128 value = _mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(kPcm32Scale));
    const __m128 clipped =
        _mm_max_ps(_mm_set1_ps(-kPcm32Scale), _mm_min_ps(_mm_set1_ps(kPcm32Highest), value));
    return _mm_cvtps_epi32(clipped);
}
#endif

#if defined(CALVENTO_SSSE3)
// Eight samples scaled, clipped and rounded as ToPcm32 does.
__attribute__((target("avx2"), always_inline)) inline __m256i ToPcm32x8(const float* samples)
{
    const __m256 value = _mm256_mul_ps(_mm256_loadu_ps(samples), _mm256_set1_ps(kPcm32Scale));
    const __m256 clipped = _mm256_max_ps(_mm256_set1_ps(-kPcm32Scale),
                                         _mm256_min_ps(_mm256_set1_ps(kPcm32Highest), value));
    return _mm256_cvtps_epi32(clipped);
}

__attribute__((target("avx2"))) size_t EncodePcm16Avx2(const float* samples, unsigned char* bytes,
                                                       size_t count)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        // The pack works within each 128-bit half; the permutation puts the halves in order.
        const __m256i packed =
            _mm256_packs_epi32(_mm256_srai_epi32(ToPcm32x8(samples + i), 16),
                               _mm256_srai_epi32(ToPcm32x8(samples + i + 8), 16));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(bytes + 2 * i),
                            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
    }
    return i;
}
#endif

void EncodePcm16(const float* samples, unsigned char* bytes, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = EncodePcm16Avx2(samples, bytes, count);
    }
#endif
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8)
    {
        const __m128i pcm = _mm_packs_epi32(_mm_srai_epi32(ToPcm32x4(samples + i), 16),
                                            _mm_srai_epi32(ToPcm32x4(samples + i + 4), 16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 2 * i), pcm);
    }
#endif
    for (; i < count; ++i)
    {
        const int32_t pcm = ToPcm32(samples[i]);
        bytes[2 * i] = static_cast<unsigned char>(pcm >> 16);
        bytes[2 * i + 1] = static_cast<unsigned char>(pcm >> 24);
    }
}

#if defined(CALVENTO_SSSE3)
__attribute__((target("ssse3"))) size_t EncodePcm24Ssse3(const float* samples, unsigned char* bytes,
                                                         size_t count)
{
    const __m128i topBytes = _mm_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    size_t i = 0;
    // Four samples into 12 bytes of a 16-byte store, while the store stays in the buffer; the
    // next four overwrite the 4 bytes beyond.
    for (; i + 6 <= count; i += 4)
    {
        const __m128i packed = _mm_shuffle_epi8(ToPcm32x4(samples + i), topBytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + 3 * i), packed);
    }
    return i;
}
#endif

#if defined(CALVENTO_SSSE3)
__attribute__((target("avx2"))) size_t EncodePcm24Avx2(const float* samples, unsigned char* bytes,
                                                       size_t count)
{
    const __m256i topBytes =
        _mm256_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1, 1, 2, 3, 5, 6, 7,
                         9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
    size_t i = 0;
    // Each half's four samples into 12 bytes of a 16-byte store, the second half's store
    // overwriting the first's 4 bytes beyond, while the stores stay in the buffer.
    for (; i + 10 <= count; i += 8)
    {
        const __m256i packed = _mm256_shuffle_epi8(ToPcm32x8(samples + i), topBytes);
        unsigned char* at = bytes + 3 * i;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm256_castsi256_si128(packed));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 12), _mm256_extracti128_si256(packed, 1));
    }
    return i;
}
#endif

void EncodePcm24(const float* samples, unsigned char* bytes, size_t count)
{
    size_t i = 0;
#if defined(CALVENTO_SSSE3)
    if (HasAvx2())
    {
        i = EncodePcm24Avx2(samples, bytes, count);
    }
    if (HasSsse3())
    {
        i += EncodePcm24Ssse3(samples + i, bytes + 3 * i, count - i);
    }
#endif
    for (; i < count; ++i)
    {
        const int32_t pcm = ToPcm32(samples[i]);
        bytes[3 * i] = static_cast<unsigned char>(pcm >> 8);
        bytes[3 * i + 1] = static_cast<unsigned char>(pcm >> 16);
        bytes[3 * i + 2] = static_cast<unsigned char>(pcm >> 24);
    }
}

// The built-in WAV layer's samples converted as libsndfile converts them (reading with
// normalisation, writing with clipping on), so that a WAV file written through that layer
// holds the audio bytes a file written through libsndfile holds.
void EncodeLikeLibsndfile(WavEncoding encoding, const float* samples, unsigned char* bytes,
                          size_t count)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        for (size_t i = 0; i < count; ++i)
        {
            bytes[i] = static_cast<unsigned char>((ToPcm32(samples[i]) >> 24) + 128);
        }
        return;
    case WavEncoding::Pcm16:
        EncodePcm16(samples, bytes, count);
        return;
    case WavEncoding::Pcm24:
        EncodePcm24(samples, bytes, count);
        return;
    case WavEncoding::Pcm32:
        for (size_t i = 0; i < count; ++i)
        {
            const float scaled = samples[i] * kPcm32Scale;
            const int32_t value = scaled >= kPcm32Scale    ? INT32_MAX
                                  : scaled <= -kPcm32Scale ? INT32_MIN
                                                           : RoundToInt(scaled);
            const auto bits = static_cast<uint32_t>(value);
            for (int b = 0; b < 4; ++b)
            {
                bytes[4 * i + static_cast<size_t>(b)] = static_cast<unsigned char>(bits >> (8 * b));
            }
        }
        return;
    case WavEncoding::Float32:
        std::memcpy(bytes, samples, count * sizeof(float));
        return;
    case WavEncoding::Float64:
        for (size_t i = 0; i < count; ++i)
        {
            const double value = samples[i];
            std::memcpy(bytes + 8 * i, &value, sizeof value);
        }
        return;
    }
}

// The id and size of the chunk at `it`. libsndfile hands out a chunk's id only with its data:
// it is asked for none of the data.
bool ChunkIdAndSize(SF_CHUNK_ITERATOR* it, std::string& id, unsigned& size)
{
    SF_CHUNK_INFO chunk = {};
    if (sf_get_chunk_size(it, &chunk) != SF_ERR_NO_ERROR)
    {
        return false;
    }
    size = chunk.datalen;
    unsigned char none = 0;
    chunk.data = &none;
    chunk.datalen = 0;
    if (sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
    {
        return false;
    }
    id.assign(chunk.id, std::min<size_t>(chunk.id_size, 4));
    return true;
}

// The strings, cue points and broadcast info libsndfile reads from `file`, and the chunks
// none of them stands for.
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
        metadata.broadcast = std::move(broadcast);
    }
    // Chunks of the file's layout, and those the strings and cue points above stand for.
    static const char* const kKnown[] = {"FORM", "COMM", "SSND", "FVER", "NAME", "AUTH",
                                         "(c) ", "ANNO", "MARK", "RIFF", "RF64", "ds64",
                                         "fmt ", "data", "fact", "bext", "LIST", "cue "};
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
        if (id == "PEAK")
        {
            metadata.notCarried.push_back("\"PEAK\" (the peak levels of the unprocessed audio)");
            continue;
        }
        // Any other chunk goes to the writer, which hands it to sf_set_chunk where libsndfile
        // keeps it as it is.
        std::vector<unsigned char> body(size);
        SF_CHUNK_INFO chunk = {};
        chunk.datalen = size;
        chunk.data = body.data();
        if (size > kMaxMetadataBytes)
        {
            AddTooLarge(metadata, id);
        }
        else if (size > 0 && sf_get_chunk_data(it, &chunk) != SF_ERR_NO_ERROR)
        {
            metadata.notCarried.push_back("\"" + id + "\" (it cannot be read)");
        }
        else
        {
            MetadataChunk kept;
            kept.id = id;
            kept.body = std::move(body);
            metadata.chunks.push_back(std::move(kept));
        }
    }
}

// A WAV file's chunks through libsndfile's chunk iterator, in the file's order: for the WAV
// files the built-in reader does not read (other sample formats).
void ReadWavChunks(SNDFILE* file, AudioMetadata& metadata)
{
    bool afterAudio = false;
    bool first = true;
    size_t kept = 0;
    for (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file, nullptr); it != nullptr;
         it = sf_next_chunk_iterator(it))
    {
        std::string id;
        unsigned size = 0;
        if (!ChunkIdAndSize(it, id, size))
        {
            continue;
        }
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
        if (IsWavLayoutChunk(id))
        {
            AddWavChunk(metadata, id, {}, afterAudio && id != "data", kept);
            continue;
        }
        if (size > kMaxMetadataBytes)
        {
            AddTooLarge(metadata, id);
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
        AddWavChunk(metadata, id, std::move(body), afterAudio, kept);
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
        mInfo.description = Describe(sf.format);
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
                EncodePcm16(samples, mBytes.data(), count);
            }
            else
            {
                EncodePcm24(samples, mBytes.data(), count);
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

namespace
{

bool IsLossy(int format)
{
    // Vorbis, Opus and MPEG layers I to III.
    const int sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_VORBIS || sub == 0x0064 || (sub >= 0x0080 && sub <= 0x0082);
}

} // namespace

bool ChooseOutputFormat(const std::string& outputPath, AudioInfo& info, std::string& note,
                        std::string& error)
{
    struct Container
    {
        const char* extension;
        int major;
    };
    static const Container kWritable[] = {
        {"wav", SF_FORMAT_WAV},   {"aif", SF_FORMAT_AIFF}, {"aiff", SF_FORMAT_AIFF},
        {"flac", SF_FORMAT_FLAC}, {"ogg", SF_FORMAT_OGG},
    };
    static const char* const kNotWritable[] = {"m4a", "aac", "opus", "wma", "mp4", "oga",
                                               "caf", "w64", "rf64", "au",  "snd", "aifc",
                                               "sd2", "voc", "mat",  "wv",  "ape"};
    const std::string extension = LowerExtension(outputPath);
    const int inputFormat = info.format;
    const int inputMajor = info.format & SF_FORMAT_TYPEMASK;
    int major = 0;
    for (const Container& container : kWritable)
    {
        if (extension == container.extension)
            major = container.major;
    }
    // MP3 where this libsndfile writes it (MPEG layer III, from version 1.1).
    constexpr int kMpeg = 0x230000;
    constexpr int kMpegLayer3 = 0x0082;
    SF_INFO mp3 = {};
    mp3.samplerate = info.sampleRate;
    mp3.channels = info.channels;
    mp3.format = kMpeg | kMpegLayer3;
    if (extension == "mp3" && sf_format_check(&mp3))
        major = kMpeg;
    for (const char* other : kNotWritable)
    {
        if (extension == other || (extension == "mp3" && major == 0))
        {
            error = "cannot write ." + extension +
                    " files: this build writes .wav, .aif, .aiff, .flac and .ogg (an OUT "
                    "without an audio extension keeps the input's format)";
            return false;
        }
    }
    const bool sameContainer =
        major == 0 || major == inputMajor ||
        (major == SF_FORMAT_WAV && (inputMajor == SF_FORMAT_WAVEX || inputMajor == SF_FORMAT_RF64));
    if (!sameContainer)
    {
        SF_INFO sf = {};
        sf.samplerate = info.sampleRate;
        sf.channels = info.channels;
        sf.format = major | (info.format & SF_FORMAT_SUBMASK);
        if (!sf_format_check(&sf))
        {
            // The nearest sample format the container holds: FLAC takes 24-bit integers at
            // most, OGG Vorbis is lossy, the others take floats.
            const int fallback = major == SF_FORMAT_FLAC  ? SF_FORMAT_PCM_24
                                 : major == SF_FORMAT_OGG ? SF_FORMAT_VORBIS
                                 : major == kMpeg         ? kMpegLayer3
                                                          : SF_FORMAT_FLOAT;
            sf.format = major | fallback;
            const std::string was = info.description;
            if (!sf_format_check(&sf))
            {
                error =
                    "cannot write " + info.description + " samples into ." + extension + " files";
                return false;
            }
            note = "note: the output is " + Describe(sf.format) + ": ." + extension +
                   " files hold no " +
                   was.substr(was.find(", ") == std::string::npos ? 0 : was.find(", ") + 2) +
                   " samples";
        }
        info.format = sf.format;
        info.description = Describe(sf.format);
        info.builtinWavFormat = 0; // another container: libsndfile writes it
    }
    if (IsLossy(info.format) && IsLossy(inputFormat))
    {
        note += std::string(note.empty() ? "" : "\n") + "warning: the input is lossy and the " +
                "output is encoded lossy again (" + info.description +
                "), which loses more; name the output .wav or .flac to keep what the render "
                "made";
    }
    return true;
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

const char* AudioFormatsNote()
{
    return "Audio files: WAV, AIFF, FLAC, OGG and the other formats libsndfile reads. The "
           "output's container follows OUT's extension (.wav, .aif, .aiff, .flac, .ogg), "
           "keeping the input's sample format where it can; without one of those the output "
           "keeps the input's format. Sample rate and channel count are the input's.";
}

} // namespace calvento::host
