/*
 * Reads and writes RIFF WAVE audio as interleaved float samples, in whole frames. Opening a reader
 * walks the chunks up to the data chunk, fills in the description of the audio and, if asked,
 * gathers other chunks as metadata; read then decodes piece by piece. The writer takes such a
 * description, puts out a header with sizes of 0, appends encoded samples and fills in the sizes
 * at close, so write must come between create and close. The conversions have SSE2 and plain loops
 * that must agree, because one call may use both.
 */
#include "host/WavFile.h"

#include "host/PcmDecode.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
// x86: little-endian, with SSE2 everywhere.
#define CALVENTO_WAV_SSE2 1
#include <emmintrin.h>
#endif

namespace calvento::host
{
namespace
{

constexpr uint16_t kTagPcm = 1;
constexpr uint16_t kTagFloat = 3;
constexpr uint16_t kTagExtensible = 0xFFFE;
constexpr int kMaxChannels = 256;
// RIFF sizes are 32-bit fields, so write refuses to let the file grow past this.
constexpr int64_t kMaxRiffBytes = 0xFFFFFFFFLL;
// The data size a streaming writer leaves in the header: the length is not known.
constexpr uint32_t kStreamingDataSize = 0xFFFFFFFFu;

// The tail that every WAVE_FORMAT_EXTENSIBLE sub-format GUID shares after its 16-bit tag.
constexpr unsigned char kGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                         0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

int Seek(std::FILE* file, int64_t offset, int whence)
{
#ifdef _WIN32
    return _fseeki64(file, offset, whence);
#else
    return fseeko(file, offset, whence);
#endif
}

int64_t Tell(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

// The Le and PutLe helpers go byte by byte, so they work at any alignment and on a machine of
// either byte order.
uint16_t Le16(const unsigned char* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint64_t Le64(const unsigned char* p)
{
    return static_cast<uint64_t>(Le32(p)) | (static_cast<uint64_t>(Le32(p + 4)) << 32);
}

void PutLe16(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}

void PutLe32(unsigned char* p, uint32_t v)
{
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

void PutLe64(unsigned char* p, uint64_t v)
{
    PutLe32(p, static_cast<uint32_t>(v));
    PutLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

// The 0 at the end is for a value outside the enumeration; WavWriter::create checks the range
// before it relies on the result for the frame size.
int BitsOf(WavEncoding encoding)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        return 8;
    case WavEncoding::Pcm16:
        return 16;
    case WavEncoding::Pcm24:
        return 24;
    case WavEncoding::Pcm32:
        return 32;
    case WavEncoding::Float32:
        return 32;
    case WavEncoding::Float64:
        return 64;
    }
    return 0;
}

bool IsFloat(WavEncoding encoding)
{
    return encoding == WavEncoding::Float32 || encoding == WavEncoding::Float64;
}

// Accepts only the exact pairs of tag and width listed here; on false, `encoding` is left as it
// was.
bool EncodingFor(uint16_t tag, int bits, WavEncoding& encoding)
{
    if (tag == kTagPcm)
    {
        switch (bits)
        {
        case 8:
            encoding = WavEncoding::Pcm8;
            return true;
        case 16:
            encoding = WavEncoding::Pcm16;
            return true;
        case 24:
            encoding = WavEncoding::Pcm24;
            return true;
        case 32:
            encoding = WavEncoding::Pcm32;
            return true;
        default:
            return false;
        }
    }
    if (tag == kTagFloat)
    {
        switch (bits)
        {
        case 32:
            encoding = WavEncoding::Float32;
            return true;
        case 64:
            encoding = WavEncoding::Float64;
            return true;
        default:
            return false;
        }
    }
    return false;
}

// Call it straight after the failed operation, since another library call may change errno.
std::string SystemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// Integer sample from a float, rounded to nearest and clipped to the format's range.
int64_t Quantize(float value, double scale, int64_t low, int64_t high)
{
    // NaN has to go first: it fails both comparisons below and would reach the integer cast, which
    // is undefined for it.
    if (std::isnan(value))
    {
        return 0;
    }
    // In the default rounding mode ties go to the even number: 0.5 gives 0 and 1.5 gives 2.
    double scaled = std::nearbyint(static_cast<double>(value) * scale);
    if (scaled <= static_cast<double>(low))
    {
        return low;
    }
    // Full scale lands here: 1.0 at 16 bits scales to 32768 and is held at 32767. Clipping in
    // double also keeps the cast below within range.
    if (scaled >= static_cast<double>(high))
    {
        return high;
    }
    return static_cast<int64_t>(scaled);
}

// The sample conversions, over whole pieces. Each gives the values of the per-sample rules
// (Quantize when writing) exactly: scaling by a power of two is exact in float as in
// double, clipping to whole bounds before rounding gives what rounding before clipping
// gives, and the SSE conversion rounds to nearest even as nearbyint does.

#if defined(CALVENTO_WAV_SSE2)
// Four samples scaled, rounded and clipped to low..high (whole numbers a float holds); NaN
// gives 0.
__m128i QuantizeX4(const float* samples, float scale, float low, float high)
{
    const __m128 value = _mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(scale));
    const __m128 number = _mm_and_ps(value, _mm_cmpord_ps(value, value)); // NaN to 0
    // Clipping comes before the conversion because a value beyond the int32 range would convert to
    // INT32_MIN, turning a loud positive sample into a negative one.
    return _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(number, _mm_set1_ps(low)), _mm_set1_ps(high)));
}

// 32-bit samples: 2^31 - 1 is no float, so values clipped to 2^31 (which the conversion
// turns into INT32_MIN) become INT32_MAX.
__m128i QuantizePcm32X4(const float* samples)
{
    const __m128 value = _mm_mul_ps(_mm_loadu_ps(samples), _mm_set1_ps(2147483648.0f));
    const __m128 number = _mm_and_ps(value, _mm_cmpord_ps(value, value));
    const __m128 top = _mm_set1_ps(2147483648.0f);
    const __m128i converted =
        _mm_cvtps_epi32(_mm_min_ps(_mm_max_ps(number, _mm_set1_ps(-2147483648.0f)), top));
    // The comparison gives all ones where the sample reached 2^31, and INT32_MIN with all bits
    // flipped is INT32_MAX. Other lanes are XORed with 0 and stay as they are.
    return _mm_xor_si128(converted, _mm_castps_si128(_mm_cmpge_ps(number, top)));
}
#endif

// Float 32 samples as the file stores them are this machine's floats: no conversion.
bool FloatsAsStored(WavEncoding encoding)
{
#if defined(CALVENTO_WAV_SSE2)
    // When this is true, read and write move the bytes directly between the file and the caller's
    // samples, without mBytes or a conversion.
    return encoding == WavEncoding::Float32;
#else
    (void)encoding;
    return false;
#endif
}

void DecodeSamples(WavEncoding encoding, const unsigned char* p, float* samples, size_t count)
{
    // The vector and plain loops share this index: the first takes whole groups, the second what
    // is left. Ten 32-bit samples go as two groups of four, then two singly.
    size_t i = 0;
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        for (; i < count; ++i)
        {
            // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -1.0, 128 becomes 0
            // and 255 becomes 0.9921875.
            samples[i] = static_cast<float>(static_cast<int>(p[i]) - 128) * (1.0f / 128.0f);
        }
        break;
    case WavEncoding::Pcm16:
        DecodePcm16(p, samples, count);
        break;
    case WavEncoding::Pcm24:
        DecodePcm24(p, samples, count);
        break;
    case WavEncoding::Pcm32:
        // int32 to float rounds to nearest even once, as int32 to double to float does.
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            // The unaligned load is needed because `p` is a plain byte pointer with no alignment
            // promised.
            const __m128i pcm = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
            _mm_storeu_ps(samples + i,
                          _mm_mul_ps(_mm_cvtepi32_ps(pcm), _mm_set1_ps(1.0f / 2147483648.0f)));
        }
#endif
        for (; i < count; ++i)
        {
            samples[i] = static_cast<float>(
                static_cast<double>(static_cast<int32_t>(Le32(p + 4 * i))) / 2147483648.0);
        }
        break;
    case WavEncoding::Float32:
        for (; i < count; ++i)
        {
            // Assembling the bits as an integer first puts the bytes in this machine's order;
            // memcpy then reinterprets them without breaking the aliasing rules.
            uint32_t bitsValue = Le32(p + 4 * i);
            std::memcpy(&samples[i], &bitsValue, 4);
        }
        break;
    case WavEncoding::Float64:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 2 <= count; i += 2)
        {
            const __m128d value = _mm_loadu_pd(reinterpret_cast<const double*>(p + 8 * i));
            // Two doubles narrow to two floats in the low half, and only those 8 bytes are stored,
            // so nothing past samples[i + 1] is touched.
            _mm_storel_pi(reinterpret_cast<__m64*>(samples + i), _mm_cvtpd_ps(value));
        }
#endif
        for (; i < count; ++i)
        {
            uint64_t bitsValue = Le64(p + 8 * i);
            double value;
            std::memcpy(&value, &bitsValue, 8);
            samples[i] = static_cast<float>(value);
        }
        break;
    }
}

void EncodeSamples(WavEncoding encoding, const float* samples, unsigned char* p, size_t count)
{
    size_t i = 0;
    switch (encoding)
    {
    case WavEncoding::Pcm8:
#if defined(CALVENTO_WAV_SSE2)
        // Sixteen samples make four vectors of 32-bit values, narrowed to two of 16-bit and then
        // to one of bytes. The packing keeps the sample order, and its saturation changes nothing
        // since the values are already clipped.
        for (; i + 16 <= count; i += 16)
        {
            const __m128i low =
                _mm_packs_epi32(QuantizeX4(samples + i, 128.0f, -128.0f, 127.0f),
                                QuantizeX4(samples + i + 4, 128.0f, -128.0f, 127.0f));
            const __m128i high =
                _mm_packs_epi32(QuantizeX4(samples + i + 8, 128.0f, -128.0f, 127.0f),
                                QuantizeX4(samples + i + 12, 128.0f, -128.0f, 127.0f));
            // -128..127 offset by 128: the sign bit flipped.
            const __m128i bytes = _mm_xor_si128(_mm_packs_epi16(low, high), _mm_set1_epi8(-128));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + i), bytes);
        }
#endif
        for (; i < count; ++i)
        {
            // The offset turns the signed result into the unsigned form: -1.0 gives 0, silence 128
            // and 1.0 gives 127 + 128 = 255.
            p[i] = static_cast<unsigned char>(Quantize(samples[i], 128.0, -128, 127) + 128);
        }
        break;
    case WavEncoding::Pcm16:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 8 <= count; i += 8)
        {
            const __m128i pcm =
                _mm_packs_epi32(QuantizeX4(samples + i, 32768.0f, -32768.0f, 32767.0f),
                                QuantizeX4(samples + i + 4, 32768.0f, -32768.0f, 32767.0f));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i), pcm);
        }
#endif
        for (; i < count; ++i)
        {
            // The cast to unsigned keeps the two's complement bits, of which PutLe16 stores the
            // low 16: -1 is written as FF FF.
            PutLe16(p + 2 * i, static_cast<uint32_t>(Quantize(samples[i], 32768.0, -32768, 32767)));
        }
        break;
    case WavEncoding::Pcm24:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            // Packed 3-byte samples match no vector lane, so the quantized values go through an
            // array and are written byte by byte.
            alignas(16) int32_t pcm[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(pcm),
                            QuantizeX4(samples + i, 8388608.0f, -8388608.0f, 8388607.0f));
            for (int k = 0; k < 4; ++k)
            {
                const auto v = static_cast<uint32_t>(pcm[k]);
                // Output byte 3 * (i + k) is where sample i + k starts: with i = 4 and k = 1,
                // sample 5 takes bytes 15 to 17.
                p[3 * (i + k)] = static_cast<unsigned char>(v);
                p[3 * (i + k) + 1] = static_cast<unsigned char>(v >> 8);
                p[3 * (i + k) + 2] = static_cast<unsigned char>(v >> 16);
            }
        }
#endif
        for (; i < count; ++i)
        {
            const uint32_t v =
                static_cast<uint32_t>(Quantize(samples[i], 8388608.0, -8388608, 8388607));
            p[3 * i] = static_cast<unsigned char>(v);
            p[3 * i + 1] = static_cast<unsigned char>(v >> 8);
            p[3 * i + 2] = static_cast<unsigned char>(v >> 16);
        }
        break;
    case WavEncoding::Pcm32:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 4 <= count; i += 4)
        {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 4 * i), QuantizePcm32X4(samples + i));
        }
#endif
        for (; i < count; ++i)
        {
            // The upper bound 2^31 - 1 is exact in double, so this loop needs no special case for
            // full scale as the vector form does.
            PutLe32(p + 4 * i, static_cast<uint32_t>(Quantize(samples[i], 2147483648.0,
                                                              -2147483648LL, 2147483647LL)));
        }
        break;
    case WavEncoding::Float32:
        for (; i < count; ++i)
        {
            uint32_t bitsValue;
            std::memcpy(&bitsValue, &samples[i], 4);
            PutLe32(p + 4 * i, bitsValue);
        }
        break;
    case WavEncoding::Float64:
#if defined(CALVENTO_WAV_SSE2)
        for (; i + 2 <= count; i += 2)
        {
            // Only 8 bytes are loaded, exactly the two floats to widen, so the last pair does not
            // read past the end of `samples`.
            const __m128d value = _mm_cvtps_pd(
                _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples + i))));
            _mm_storeu_pd(reinterpret_cast<double*>(p + 8 * i), value);
        }
#endif
        for (; i < count; ++i)
        {
            // Float to double is exact: no rounding or clipping takes place, and samples beyond
            // 1.0 keep their value.
            const double value = samples[i];
            uint64_t bitsValue;
            std::memcpy(&bitsValue, &value, 8);
            PutLe64(p + 8 * i, bitsValue);
        }
        break;
    }
}

} // namespace

const char* WavEncodingName(WavEncoding encoding)
{
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        return "PCM 8-bit";
    case WavEncoding::Pcm16:
        return "PCM 16-bit";
    case WavEncoding::Pcm24:
        return "PCM 24-bit";
    case WavEncoding::Pcm32:
        return "PCM 32-bit";
    case WavEncoding::Float32:
        return "float 32-bit";
    case WavEncoding::Float64:
        return "float 64-bit";
    }
    return "unknown";
}

// Records the loss in `notCarried` rather than failing, so metadata that is too big does not stop
// the audio from being read.
void AddTooLarge(AudioMetadata& metadata, const std::string& id)
{
    metadata.notCarried.push_back("\"" + id + "\" (beyond the " +
                                  std::to_string(kMaxMetadataBytes >> 20) +
                                  " MB of metadata an output keeps)");
}

// Chunks that describe how one particular file is laid out. They are never kept as metadata,
// because copied into another file they would contradict its own header.
bool IsWavLayoutChunk(const std::string& id)
{
    return id == "fmt " || id == "fact" || id == "data" || id == "ds64";
}

// Takes one chunk into the metadata or notes why it stays out. `total` is the running size of the
// bodies kept so far, on both sides of the audio, and must be the same variable throughout one
// parse.
void AddWavChunk(AudioMetadata& metadata, const std::string& id, std::vector<unsigned char> body,
                 bool afterAudio, size_t& total)
{
    if (IsWavLayoutChunk(id))
    {
        // Before the audio such a chunk is part of the normal layout and is dropped without a
        // note.
        if (afterAudio)
        {
            metadata.notCarried.push_back("\"" + id +
                                          "\" after the audio (the output has its own)");
        }
        return;
    }
    if (id == "PEAK")
    {
        metadata.notCarried.push_back("\"PEAK\" (the peak levels of the unprocessed audio)");
        return;
    }
    // The limit is on the sum, not on one chunk. A refused chunk adds nothing to `total`, so a
    // smaller one after it can still be kept.
    if (total + body.size() > kMaxMetadataBytes)
    {
        AddTooLarge(metadata, id);
        return;
    }
    total += body.size();
    MetadataChunk chunk;
    chunk.id = id;
    chunk.body = std::move(body);
    chunk.afterAudio = afterAudio;
    metadata.chunks.push_back(std::move(chunk));
}

// ---------------------------------------------------------------------------------------
// Reader

std::unique_ptr<WavReader> WavReader::open(const std::string& path, std::string& error,
                                           bool metadata)
{
    // Owned from the start, so that each early return below also closes the file through the
    // destructor.
    std::unique_ptr<WavReader> reader(new WavReader());
    reader->mKeepMetadata = metadata;
    reader->mFile = std::fopen(path.c_str(), "rb");
    if (reader->mFile == nullptr)
    {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (!reader->parse(error))
    {
        error = path + ": " + error;
        return nullptr;
    }
    return reader;
}

// The file is null here when fopen failed in open, and fclose must not be given null.
WavReader::~WavReader()
{
    if (mFile != nullptr)
    {
        std::fclose(mFile);
    }
}

// Walks the chunks from byte 12 and ends at the data chunk, with the file positioned on the first
// sample. A format chunk has to come first, since the data cannot be measured without its frame
// size.
bool WavReader::parse(std::string& error)
{
    unsigned char head[12];
    if (std::fread(head, 1, sizeof head, mFile) != sizeof head ||
        std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
    {
        error = "not a RIFF WAVE file";
        return false;
    }
    if (Seek(mFile, 0, SEEK_END) != 0)
    {
        error = "cannot seek";
        return false;
    }
    // The real length of the file bounds the sizes that the chunks state, which may be wrong or
    // unfinished.
    const int64_t fileSize = Tell(mFile);
    Seek(mFile, 12, SEEK_SET);

    const uint32_t riffSize = Le32(head + 4);
    // Chunks after the data lie within the RIFF form; what follows it is not the file's.
    const int64_t formEnd = std::min<int64_t>(fileSize, int64_t{8} + riffSize);
    // Handed to both the leading and the trailing chunks, so that they draw on one metadata
    // budget.
    size_t kept = 0;
    bool haveFormat = false;
    uint16_t tag = 0;
    int channels = 0;
    uint32_t rate = 0;
    int blockAlign = 0;
    int bits = 0;
    for (;;)
    {
        unsigned char chunk[8];
        // Running out of chunk headers means that the data chunk never came; the message says
        // which of the two required chunks was the first one absent.
        if (std::fread(chunk, 1, sizeof chunk, mFile) != sizeof chunk)
        {
            error = haveFormat ? "no data chunk" : "no format chunk";
            return false;
        }
        const uint32_t size = Le32(chunk + 4);
        const int64_t bodyStart = Tell(mFile);
        if (std::memcmp(chunk, "fmt ", 4) == 0)
        {
            // Zeroed, and filled with at most 40 bytes, which reach to the end of the extensible
            // form. The fields used for the plain forms lie in the first 16.
            unsigned char fmt[40] = {};
            if (size < 16 || std::fread(fmt, 1, std::min<uint32_t>(size, 40), mFile) !=
                                 std::min<uint32_t>(size, 40))
            {
                error = "truncated format chunk";
                return false;
            }
            tag = Le16(fmt);
            channels = Le16(fmt + 2);
            rate = Le32(fmt + 4);
            blockAlign = Le16(fmt + 12);
            bits = Le16(fmt + 14);
            if (tag == kTagExtensible)
            {
                // The extensible form keeps the real format tag in the first two bytes of the
                // sub-format GUID, at 24. It counts only if the 14 bytes after it are the standard
                // tail.
                if (size < 40 || std::memcmp(fmt + 26, kGuidTail, sizeof kGuidTail) != 0)
                {
                    error = "unsupported extensible format";
                    return false;
                }
                mInfo.channelMask = Le32(fmt + 20);
                tag = Le16(fmt + 24);
                mInfo.format |= kWavExtensibleFlag;
            }
            haveFormat = true;
        }
        else if (std::memcmp(chunk, "data", 4) == 0)
        {
            if (!haveFormat)
            {
                error = "data chunk before the format chunk";
                return false;
            }
            // A size beyond the end of the file (a file still being written, or 0xFFFFFFFF
            // from a streaming writer) counts up to the end of the file.
            const int64_t dataBytes = std::min<int64_t>(size, fileSize - bodyStart);
            // Kept for rewind, and for the return below, as reading trailing chunks moves the file
            // position.
            mDataOffset = bodyStart;
            if (!EncodingFor(tag, bits, mEncoding))
            {
                error = "unsupported sample format (format tag " + std::to_string(tag) + ", " +
                        std::to_string(bits) + " bits)";
                return false;
            }
            // The frame size must match the other fields: 24-bit stereo needs 2 * 24 / 8 = 6
            // bytes. This also rules out a zero divisor below, and the limit on the rate lets it
            // fit an int.
            if (channels < 1 || channels > kMaxChannels || rate == 0 ||
                blockAlign != channels * bits / 8 || rate > 0x7FFFFFFF)
            {
                error = "inconsistent format chunk";
                return false;
            }
            mBlockAlign = blockAlign;
            mInfo.sampleRate = static_cast<int>(rate);
            mInfo.channels = channels;
            // Whole frames only: 1003 bytes at 6 bytes per frame give 167 frames, and the last
            // byte is ignored.
            mInfo.frames = dataBytes / blockAlign;
            // Set only when the file ends before the size its header states. The streaming marker
            // states no length, so it does not count as a cut-off file.
            if (size != kStreamingDataSize && dataBytes < size)
            {
                mInfo.declaredFrames = size / blockAlign;
            }
            // The encoding goes in beside the extensible flag that may already be set;
            // WavWriter::create takes the two apart again.
            mInfo.format |= static_cast<int>(mEncoding);
            mInfo.builtinWavFormat = mInfo.format;
            mInfo.description = std::string("WAV, ") + WavEncodingName(mEncoding);
            mFramesLeft = mInfo.frames;
            // Chunks after the audio can be found only if the data size is real and the data is
            // all there.
            if (mKeepMetadata && size != kStreamingDataSize && dataBytes == size)
            {
                // RIFF chunks start at even offsets: a data chunk of 1001 bytes is followed by one
                // pad byte, which its size does not count.
                readTrailingChunks(bodyStart + size + (size & 1), formEnd, kept);
            }
            return Seek(mFile, mDataOffset, SEEK_SET) == 0;
        }
        else if (mKeepMetadata &&
                 !IsWavLayoutChunk(std::string(reinterpret_cast<const char*>(chunk), 4)))
        {
            const std::string id(reinterpret_cast<const char*>(chunk), 4);
            // Tested before the buffer is made, so a false size in the file cannot cause a huge
            // allocation.
            if (size > kMaxMetadataBytes)
            {
                AddTooLarge(mInfo.metadata, id);
            }
            else if (bodyStart + size <= fileSize)
            {
                std::vector<unsigned char> body(size);
                if (std::fread(body.data(), 1, size, mFile) != size)
                {
                    error = "read error";
                    return false;
                }
                AddWavChunk(mInfo.metadata, id, std::move(body), false, kept);
            }
        }
        // Counted from the start of the body and not from the current position, because a body may
        // have been read in full, in part or not at all.
        const int64_t next = bodyStart + size + (size & 1);
        if (next > fileSize || Seek(mFile, next, SEEK_SET) != 0)
        {
            error = haveFormat ? "no data chunk" : "no format chunk";
            return false;
        }
    }
}

// Gathers the chunks between the audio and `end`. Damage here ends the search without an error, as
// the audio itself can still be read. `at` is always the offset of a chunk header.
void WavReader::readTrailingChunks(int64_t at, int64_t end, size_t& kept)
{
    while (at + 8 <= end && Seek(mFile, at, SEEK_SET) == 0)
    {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, sizeof chunk, mFile) != sizeof chunk)
        {
            return;
        }
        const std::string id(reinterpret_cast<const char*>(chunk), 4);
        const uint32_t size = Le32(chunk + 4);
        // A chunk that runs past the end gives no reliable place for the next one, so the walk
        // stops here.
        if (at + 8 + size > end)
        {
            mInfo.metadata.notCarried.push_back(
                "\"" + id + "\" after the audio (it ends before its stated size)");
            return;
        }
        if (size > kMaxMetadataBytes)
        {
            AddTooLarge(mInfo.metadata, id);
        }
        else
        {
            std::vector<unsigned char> body(size);
            if (std::fread(body.data(), 1, size, mFile) != size)
            {
                return;
            }
            AddWavChunk(mInfo.metadata, id, std::move(body), true, kept);
        }
        // The 8 header bytes, the body and its pad: a chunk with a 5-byte body moves `at` by 14.
        // The 64-bit sum keeps large sizes from wrapping.
        at += int64_t{8} + size + (size & 1);
    }
}

// The frame count has to be restored with the position, or read would go on reporting the end of
// the audio.
bool WavReader::rewind(std::string& error)
{
    if (Seek(mFile, mDataOffset, SEEK_SET) != 0)
    {
        error = "cannot seek to the start of the audio data";
        return false;
    }
    mFramesLeft = mInfo.frames;
    return true;
}

// `samples` needs room for `frames` times the channel count. Returns the frames delivered, 0 at
// the end of the audio and -1 on a read error.
int64_t WavReader::read(float* samples, int64_t frames, std::string& error)
{
    // Bounded by the frames of the data chunk, so that chunks behind the audio are never decoded
    // as samples.
    const int64_t wanted = std::min(frames, mFramesLeft);
    if (wanted <= 0)
    {
        return 0;
    }
    const size_t bytes = static_cast<size_t>(wanted) * static_cast<size_t>(mBlockAlign);
    // Float samples of this machine's byte order land in `samples` straight.
    unsigned char* target = reinterpret_cast<unsigned char*>(samples);
    if (!FloatsAsStored(mEncoding))
    {
        // The buffer only grows, so blocks of a steady size allocate just once.
        if (mBytes.size() < bytes)
        {
            mBytes.resize(bytes);
        }
        target = mBytes.data();
    }
    const size_t got = std::fread(target, 1, bytes, mFile);
    // A short read without an error flag means that the file ended early; the whole frames that
    // did arrive are still returned.
    if (got < bytes && std::ferror(mFile))
    {
        error = "read error";
        return -1;
    }
    const int64_t framesRead = static_cast<int64_t>(got / static_cast<size_t>(mBlockAlign));
    // After a short read nothing more is expected, so the next call returns 0 without trying the
    // file again.
    mFramesLeft = framesRead < wanted ? 0 : mFramesLeft - framesRead;
    const size_t count = static_cast<size_t>(framesRead) * static_cast<size_t>(mInfo.channels);
    if (!FloatsAsStored(mEncoding))
    {
        DecodeSamples(mEncoding, mBytes.data(), samples, count);
    }
    return framesRead;
}

// ---------------------------------------------------------------------------------------
// Writer

std::unique_ptr<WavWriter> WavWriter::create(const std::string& path, const AudioInfo& like,
                                             std::string& error, WavSampleEncoder encoder)
{
    std::unique_ptr<WavWriter> writer(new WavWriter());
    // The low byte holds the encoding; the extensible flag is tested separately below.
    const int encoding = like.format & 0xFF;
    // The check takes Pcm8 and Float64 as the two ends of the encodings, so a new one must lie
    // between them. It must precede the cast to the enumeration.
    if (encoding < static_cast<int>(WavEncoding::Pcm8) ||
        encoding > static_cast<int>(WavEncoding::Float64) || like.channels < 1 ||
        like.channels > kMaxChannels || like.sampleRate <= 0)
    {
        error = "cannot write this format as WAV";
        return nullptr;
    }
    writer->mInfo = like;
    writer->mEncoder = encoder != nullptr ? encoder : EncodeSamples;
    // The space for the chunks after the audio is added up in advance, so that write can leave
    // room for them. A 5-byte body takes 8 + 5 + 1 = 14 bytes.
    for (const MetadataChunk& chunk : like.metadata.chunks)
    {
        if (chunk.afterAudio)
        {
            const auto size = static_cast<int64_t>(chunk.body.size());
            writer->mTrailingBytes += 8 + size + (size & 1);
        }
    }
    writer->mEncoding = static_cast<WavEncoding>(encoding);
    writer->mExtensible = (like.format & kWavExtensibleFlag) != 0;
    writer->mBlockAlign = like.channels * BitsOf(writer->mEncoding) / 8;
    writer->mFile = std::fopen(path.c_str(), "wb");
    if (writer->mFile == nullptr)
    {
        error = SystemError("cannot create", path);
        return nullptr;
    }
    if (!writer->writeHeader())
    {
        error = SystemError("cannot write", path);
        return nullptr;
    }
    return writer;
}

// Only releases the file. The sizes in the header stay 0 unless close was called.
WavWriter::~WavWriter()
{
    if (mFile != nullptr)
    {
        std::fclose(mFile);
    }
}

// Lays out everything before the samples and notes where close must patch. The fixed part takes at
// most 12 + 48 + 12 = 72 bytes, which fits the 80-byte buffer.
bool WavWriter::writeHeader()
{
    const int bits = BitsOf(mEncoding);
    const uint16_t tag = IsFloat(mEncoding) ? kTagFloat : kTagPcm;
    unsigned char header[80] = {};
    size_t at = 0;
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVE", 4);
    at = 12;
    std::memcpy(header + at, "fmt ", 4);
    // 16 bytes are the plain PCM fields. Float adds a 2-byte extension size, left 0 by the cleared
    // buffer, and the extensible form has 24 bytes more than PCM.
    const uint32_t fmtSize = mExtensible ? 40 : (IsFloat(mEncoding) ? 18 : 16);
    PutLe32(header + at + 4, fmtSize);
    unsigned char* fmt = header + at + 8;
    PutLe16(fmt, mExtensible ? kTagExtensible : tag);
    PutLe16(fmt + 2, static_cast<uint32_t>(mInfo.channels));
    PutLe32(fmt + 4, static_cast<uint32_t>(mInfo.sampleRate));
    PutLe32(fmt + 8, static_cast<uint32_t>(mInfo.sampleRate) * static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 12, static_cast<uint32_t>(mBlockAlign));
    PutLe16(fmt + 14, static_cast<uint32_t>(bits));
    if (mExtensible)
    {
        // The bytes that follow this field: 18 + 22 = 40, the whole extensible chunk.
        PutLe16(fmt + 16, 22);
        PutLe16(fmt + 18, static_cast<uint32_t>(bits));
        PutLe32(fmt + 20, mInfo.channelMask);
        PutLe16(fmt + 24, tag);
        std::memcpy(fmt + 26, kGuidTail, sizeof kGuidTail);
    }
    at += 8 + fmtSize;
    if (IsFloat(mEncoding))
    {
        // Non-PCM files carry a fact chunk with the frame count, patched at close.
        std::memcpy(header + at, "fact", 4);
        PutLe32(header + at + 4, 4);
        // Points at the frame count behind the 8-byte chunk header. In close, an offset of 0 or
        // more is also the sign that there is a count to patch.
        mFactOffset = static_cast<int64_t>(at + 8);
        at += 12;
    }
    if (std::fwrite(header, 1, at, mFile) != at || !writeChunks(false))
    {
        return false;
    }
    // Asked of the file because the metadata before it varies in length. Plain 16-bit PCM without
    // metadata has the data chunk at 12 + 8 + 16 = 36, so its size field is at 40.
    const int64_t dataOffset = Tell(mFile);
    mDataSizeOffset = dataOffset + 4;
    unsigned char data[8] = {'d', 'a', 't', 'a', 0, 0, 0, 0};
    return dataOffset >= 0 && std::fwrite(data, 1, sizeof data, mFile) == sizeof data;
}

// The metadata chunks of one side of the audio, each with its pad byte when its size is odd.
bool WavWriter::writeChunks(bool afterAudio)
{
    for (const MetadataChunk& chunk : mInfo.metadata.chunks)
    {
        if (chunk.afterAudio != afterAudio)
        {
            continue;
        }
        unsigned char head[8];
        // Each id must hold at least four bytes; the reader's ids have exactly four.
        std::memcpy(head, chunk.id.data(), 4);
        PutLe32(head + 4, static_cast<uint32_t>(chunk.body.size()));
        const size_t size = chunk.body.size();
        if (std::fwrite(head, 1, 8, mFile) != 8 ||
            (size > 0 && std::fwrite(chunk.body.data(), 1, size, mFile) != size) ||
            ((size & 1) != 0 && std::fputc(0, mFile) == EOF))
        {
            return false;
        }
    }
    return true;
}

bool WavWriter::write(const float* samples, int64_t frames, std::string& error)
{
    if (mFile == nullptr)
    {
        error = "file already closed";
        return false;
    }
    if (frames <= 0)
    {
        return true;
    }
    const size_t count = static_cast<size_t>(frames) * static_cast<size_t>(mInfo.channels);
    const size_t bytes = static_cast<size_t>(frames) * static_cast<size_t>(mBlockAlign);
    // The 5 covers the data size field itself and a possible pad byte. The test comes before any
    // writing, so a refused block leaves the file as it was and close can still complete it.
    if (mDataBytes + static_cast<int64_t>(bytes) + mDataSizeOffset + 5 + mTrailingBytes >
        kMaxRiffBytes)
    {
        error = "the output would exceed the 4 GB size limit of a WAV file";
        return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(samples);
    if (!FloatsAsStored(mEncoding))
    {
        if (mBytes.size() < bytes)
        {
            mBytes.resize(bytes);
        }
        // The encoder is given a count of samples, not of bytes or frames: 100 frames of 24-bit
        // stereo are 200 samples and 600 bytes.
        mEncoder(mEncoding, samples, mBytes.data(), count);
        p = mBytes.data();
    }
    if (std::fwrite(p, 1, bytes, mFile) != bytes)
    {
        error = std::string("write error: ") + std::strerror(errno);
        return false;
    }
    // Counted only after a complete write, since close puts these totals in the header.
    mDataBytes += static_cast<int64_t>(bytes);
    mFrames += frames;
    return true;
}

// Appends what belongs after the audio, then goes back to patch the sizes; that order matters
// because the chunks are written at the current position. After a failure the remaining steps are
// skipped, but the file is still closed.
bool WavWriter::close(std::string& error)
{
    if (mFile == nullptr)
    {
        error = "file already closed";
        return false;
    }
    bool ok = true;
    // The pad byte is counted in the RIFF size but not in the data size.
    if ((mDataBytes & 1) != 0)
    {
        ok = std::fputc(0, mFile) != EOF;
    }
    ok = ok && writeChunks(true);
    // The length of the file less the 8 bytes of the RIFF header. With the size field at 40, 1000
    // data bytes and nothing after them, that is 40 + 4 + 1000 - 8 = 1036.
    const int64_t riffSize =
        mDataSizeOffset + 4 + mDataBytes + (mDataBytes & 1) - 8 + mTrailingBytes;
    unsigned char value[4];
    PutLe32(value, static_cast<uint32_t>(riffSize));
    ok = ok && Seek(mFile, 4, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    PutLe32(value, static_cast<uint32_t>(mDataBytes));
    ok = ok && Seek(mFile, mDataSizeOffset, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    if (mFactOffset >= 0)
    {
        PutLe32(value, static_cast<uint32_t>(mFrames));
        ok = ok && Seek(mFile, mFactOffset, SEEK_SET) == 0 && std::fwrite(value, 1, 4, mFile) == 4;
    }
    // Buffered bytes may reach the disk only now, so a failure here counts as a failed file.
    // Clearing mFile keeps the destructor from closing it twice and makes later calls report a
    // closed file.
    const int closeResult = std::fclose(mFile);
    mFile = nullptr;
    if (!ok || closeResult != 0)
    {
        error = std::string("cannot complete the file: ") + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace calvento::host
