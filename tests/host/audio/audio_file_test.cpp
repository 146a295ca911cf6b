/*
 * Holds the WAV writer and reader to three kinds of evidence: float samples sent out and back,
 * hand-built byte images, and plain per-sample reference conversions written in the tests
 * themselves. The usual path is create, one or more writes, close, then open and read to the end,
 * and a file is read back after its writer has closed. Tests that touch the disk work in a
 * temporary directory of their own, while the clip-count test runs in memory. Failures travel as a
 * null pointer, false or a negative count, with the reason in an error string the caller passes
 * in. The last tests go through the platform entry points instead of naming the WAV classes
 * directly.
 */
#include "host/audio/AudioFile.h"
#include "host/audio/SampleCodec.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so names such as "round.wav" never meet
// between tests. Within one test a reused name overwrites the earlier file.
class AudioFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random suffix keeps test processes that run at the same time out of each other's
        // directories.
        std::random_device random;
        mDir = fs::temp_directory_path() / ("calvento-audio-" + std::to_string(random()));
        fs::create_directories(mDir);
    }
    // A test body's local readers and writers are destroyed before this runs, which matters on
    // Windows, where a file still held open may refuse deletion.
    void TearDown() override { fs::remove_all(mDir); }

    std::string path(const char* name) const { return (mDir / name).string(); }

    fs::path mDir;
};

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // The stream-buffer iterator takes raw bytes, whereas a formatted istream_iterator would skip
    // whitespace values such as 0x20. A file that cannot be opened yields an empty vector, which
    // the callers' size checks then catch.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    // Binary mode stops Windows from turning 0x0A into two bytes. The stream closes when the
    // function returns, so the caller can open the file at once.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Samples that every encoding holds exactly: multiples of 2^-7 inside -1..1.
std::vector<float> ExactSamples(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Because 37 is odd, i * 37 runs through all 256 residues before it repeats, so a long run
        // covers every 8-bit level. Index 0 gives -128/128 = -1.0 and index 1 gives (37 - 128)/128
        // = -0.7109375. The top is 127/128, since +1.0 would clip in the integer formats. The cast
        // to int comes before the subtraction because size_t would wrap below zero.
        samples[i] = static_cast<float>(static_cast<int>((i * 37) % 256) - 128) / 128.0f;
    }
    return samples;
}

// The format field packs the encoding and the extensible flag into one int, so comparing that
// field checks both. The frame count keeps its default, and the mask is the same six bits whatever
// the channel count.
AudioInfo WavInfo(WavEncoding encoding, int channels, bool extensible = false)
{
    AudioInfo info;
    info.sampleRate = 44100;
    info.channels = channels;
    info.format = static_cast<int>(encoding) | (extensible ? kWavExtensibleFlag : 0);
    info.channelMask = extensible ? 0x3Fu : 0u;
    return info;
}

// Reads to the end of the audio in steps of `block` frames and returns interleaved samples. Frames
// and samples differ by the channel count: 1001 frames of 3 channels with a block of 256 arrive as
// 256, 256, 256 and 233 frames, then 0 ends the loop.
std::vector<float> ReadAll(AudioReader& reader, int64_t block)
{
    std::vector<float> all;
    std::vector<float> buffer(static_cast<size_t>(block * reader.info().channels));
    std::string error;
    for (;;)
    {
        const int64_t got = reader.read(buffer.data(), block, error);
        EXPECT_GE(got, 0) << error;
        // EXPECT_GE records a failure but does not stop the function, so a negative count must
        // leave the loop here too; otherwise it would be used as a length in the insert below.
        if (got <= 0)
        {
            break;
        }
        all.insert(all.end(), buffer.begin(), buffer.begin() + got * reader.info().channels);
    }
    return all;
}

TEST_F(AudioFileTest, WavRoundTripKeepsEverySampleInEveryEncoding)
{
    const WavEncoding encodings[] = {WavEncoding::Pcm8,    WavEncoding::Pcm16,
                                     WavEncoding::Pcm24,   WavEncoding::Pcm32,
                                     WavEncoding::Float32, WavEncoding::Float64};
    for (WavEncoding encoding : encodings)
    {
        for (bool extensible : {false, true})
        {
            SCOPED_TRACE(std::string(WavEncodingName(encoding)) +
                         (extensible ? " extensible" : ""));
            const std::string file = path("round.wav");
            // An odd frame count with an odd channel count gives an odd number of data bytes in
            // the 8-bit and 24-bit formats (3003 and 9009), so the frame count must come back
            // right where RIFF chunks need a pad byte.
            const std::vector<float> samples = ExactSamples(3 * 1001);
            std::string error;
            auto writer = WavWriter::create(file, WavInfo(encoding, 3, extensible), error);
            ASSERT_NE(writer, nullptr) << error;
            ASSERT_TRUE(writer->write(samples.data(), 600, error)) << error;
            // The pointer advances in samples but the length is in frames: 600 frames of 3
            // channels are 1800 samples, and 401 more frames complete the 1001.
            ASSERT_TRUE(writer->write(samples.data() + 1800, 401, error)) << error;
            ASSERT_TRUE(writer->close(error)) << error;

            auto reader = WavReader::open(file, error);
            ASSERT_NE(reader, nullptr) << error;
            EXPECT_EQ(reader->info().sampleRate, 44100);
            EXPECT_EQ(reader->info().channels, 3);
            EXPECT_EQ(reader->info().frames, 1001);
            EXPECT_EQ(reader->info().format, WavInfo(encoding, 3, extensible).format);
            EXPECT_EQ(reader->info().channelMask, extensible ? 0x3Fu : 0u);
            EXPECT_EQ(ReadAll(*reader, 256), samples);
            // The reader stands at its end here, so the second pass shows that rewind returns to
            // the first sample. Its block of 1000 leaves a final read of a single frame.
            ASSERT_TRUE(reader->rewind(error));
            EXPECT_EQ(ReadAll(*reader, 1000), samples);
        }
    }
}

TEST_F(AudioFileTest, WavWriterClipsAndRoundsIntegerSamples)
{
    const std::string file = path("clip.wav");
    // Scaled by 32768, 1.0 becomes 32768 and is held at 32767, while -1.0 fits exactly as -32768.
    // The fifth value lands on 0.5, a tie that goes to the even 0, and NaN is stored as 0.
    const float in[] = {1.5f, -2.0f, 1.0f, -1.0f, 0.5f / 32768.0f, NAN};
    std::string error;
    auto writer = WavWriter::create(file, WavInfo(WavEncoding::Pcm16, 1), error);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->write(in, 6, error));
    ASSERT_TRUE(writer->close(error));
    const std::vector<unsigned char> bytes = ReadBytes(file);
    // The plain header is 12 bytes of RIFF and WAVE, 24 of format chunk and 8 of data chunk
    // header, making 44; six 16-bit samples add 12.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    const int16_t expected[] = {32767, -32768, 32767, -32768, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        // The two bytes join low byte first as an int, and the cast restores the sign: 0x00, 0x80
        // becomes 0x8000 and then -32768.
        EXPECT_EQ(static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), expected[i])
            << i;
    }
}

// The per-sample rules the writer and reader follow, written out plainly: the whole-piece
// conversions must give exactly these bytes and values.
int64_t ReferenceQuantize(float value, double scale, int64_t low, int64_t high)
{
    // NaN has to leave first: it fails both comparisons below and would reach the integer cast,
    // which is undefined for it.
    if (std::isnan(value))
    {
        return 0;
    }
    // Double holds the 32-bit limits exactly, which float cannot do for 2147483647. In the default
    // rounding mode nearbyint sends ties to the even neighbour: 0.5 to 0, 1.5 to 2, -2.5 to -2.
    const double scaled = std::nearbyint(static_cast<double>(value) * scale);
    // The limits are tested before the cast, so infinities and values like 1e30 never reach an
    // integer conversion that could not hold them.
    return scaled <= static_cast<double>(low)    ? low
           : scaled >= static_cast<double>(high) ? high
                                                 : static_cast<int64_t>(scaled);
}

std::vector<unsigned char> ReferenceEncode(WavEncoding encoding, const std::vector<float>& in)
{
    std::vector<unsigned char> out;
    // Emits the low byte first by shifting, so the result does not depend on the host's byte
    // order. A negative sample converted to uint64_t keeps its two's complement low bytes: -2 in
    // three bytes is FE FF FF.
    auto put = [&out](uint64_t v, int bytes)
    {
        for (int b = 0; b < bytes; ++b)
        {
            out.push_back(static_cast<unsigned char>(v >> (8 * b)));
        }
    };
    for (const float x : in)
    {
        switch (encoding)
        {
        case WavEncoding::Pcm8:
            // 8-bit WAV samples are unsigned with silence at 128, hence the offset: -1.0 is stored
            // as 0, 0.0 as 128 and 1.0 as 127 + 128 = 255.
            put(static_cast<uint64_t>(ReferenceQuantize(x, 128.0, -128, 127) + 128), 1);
            break;
        case WavEncoding::Pcm16:
            put(static_cast<uint64_t>(ReferenceQuantize(x, 32768.0, -32768, 32767)), 2);
            break;
        case WavEncoding::Pcm24:
            put(static_cast<uint64_t>(ReferenceQuantize(x, 8388608.0, -8388608, 8388607)), 3);
            break;
        case WavEncoding::Pcm32:
            put(static_cast<uint64_t>(
                    ReferenceQuantize(x, 2147483648.0, -2147483648LL, 2147483647LL)),
                4);
            break;
        case WavEncoding::Float32:
        {
            // Float formats are neither scaled nor clipped. Copying the bits keeps infinities, the
            // sign of zero and values beyond full scale as they are.
            uint32_t bits;
            std::memcpy(&bits, &x, 4);
            put(bits, 4);
            break;
        }
        case WavEncoding::Float64:
        {
            const double d = x;
            uint64_t bits;
            std::memcpy(&bits, &d, 8);
            put(bits, 8);
            break;
        }
        }
    }
    return out;
}

// Decodes one sample starting at p, which must have the encoding's full width readable. It is the
// reading counterpart of ReferenceEncode, with the same power-of-two scales.
float ReferenceDecode(WavEncoding encoding, const unsigned char* p)
{
    auto le = [p](int bytes)
    {
        uint64_t v = 0;
        for (int b = 0; b < bytes; ++b)
        {
            v |= static_cast<uint64_t>(p[b]) << (8 * b);
        }
        return v;
    };
    switch (encoding)
    {
    case WavEncoding::Pcm8:
        return static_cast<float>(static_cast<int>(p[0]) - 128) / 128.0f;
    case WavEncoding::Pcm16:
        return static_cast<float>(static_cast<int16_t>(le(2))) / 32768.0f;
    case WavEncoding::Pcm24:
        // Moving the 24 bits to the top of a 32-bit word puts their sign bit in the word's sign
        // position, and the shift back copies it down: FF FF FF becomes 0xFFFFFF00, which is -256,
        // then -1.
        return static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(le(3)) << 8) >> 8) /
               8388608.0f;
    case WavEncoding::Pcm32:
        // A 32-bit sample can have more significant bits than a float keeps. Double holds it and
        // its quotient by 2^31 exactly, so rounding happens once, in the final conversion.
        return static_cast<float>(static_cast<double>(static_cast<int32_t>(le(4))) / 2147483648.0);
    case WavEncoding::Float32:
    {
        const auto bits = static_cast<uint32_t>(le(4));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    case WavEncoding::Float64:
    {
        const uint64_t bits = le(8);
        double d;
        std::memcpy(&d, &bits, 8);
        return static_cast<float>(d);
    }
    }
    return 0.0f;
}

// Stricter than ==, which takes 0.0 and -0.0 as equal. It also tells NaNs with different payloads
// apart, so the caller handles NaN separately.
bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST_F(AudioFileTest, WavConversionsOverWholePiecesFollowThePerSampleRules)
{
    // Clipping edges, rounding halfway points of every width, NaN, infinities, signed zero,
    // subnormals, and random values in and beyond -1..1.
    std::vector<float> in = {NAN,
                             -NAN,
                             INFINITY,
                             -INFINITY,
                             0.0f,
                             -0.0f,
                             1.0f,
                             -1.0f,
                             std::nextafter(1.0f, 2.0f),
                             std::nextafter(1.0f, 0.0f),
                             std::nextafter(-1.0f, -2.0f),
                             1e30f,
                             -1e30f,
                             3.4e38f,
                             1e-40f,
                             -1e-40f,
                             0.5f / 128.0f,
                             1.5f / 128.0f,
                             -0.5f / 128.0f,
                             0.5f / 32768.0f,
                             1.5f / 32768.0f,
                             -2.5f / 32768.0f,
                             0.5f / 8388608.0f,
                             -1.5f / 8388608.0f,
                             32767.5f / 32768.0f,
                             127.5f / 128.0f,
                             8388607.5f / 8388608.0f};
    // The fixed seed makes the generator repeat its sequence. With a range of -1.5 to 1.5, about a
    // third of the random values lie beyond full scale and exercise clipping among ordinary
    // samples.
    std::mt19937 random(12);
    std::uniform_real_distribution<float> wide(-1.5f, 1.5f);
    while (in.size() < 1000)
    {
        in.push_back(wide(random));
    }
    const WavEncoding encodings[] = {WavEncoding::Pcm8,    WavEncoding::Pcm16,
                                     WavEncoding::Pcm24,   WavEncoding::Pcm32,
                                     WavEncoding::Float32, WavEncoding::Float64};
    for (WavEncoding encoding : encodings)
    {
        SCOPED_TRACE(WavEncodingName(encoding));
        const std::string file = path("rules.wav");
        std::string error;
        auto writer = WavWriter::create(file, WavInfo(encoding, 1), error);
        ASSERT_NE(writer, nullptr) << error;
        // Pieces of awkward sizes, so that every loop meets its remainder.
        size_t done = 0;
        // The pieces are 1, 4, 13, 40, 121 and 364 samples, 543 in total; the next would be 1093,
        // so std::min cuts it to the 457 that remain of 1000.
        for (size_t piece = 1; done < in.size(); piece = piece * 3 + 1)
        {
            const size_t now = std::min(piece, in.size() - done);
            ASSERT_TRUE(writer->write(in.data() + done, static_cast<int64_t>(now), error));
            done += now;
        }
        // The writer counts, as it encodes, what an integer format clips.
        EXPECT_EQ(writer->clippedSamples(),
                  IsFloat(encoding)
                      ? 0
                      : static_cast<int64_t>(CountBeyondFullScale(in.data(), in.size())));
        ASSERT_TRUE(writer->close(error)) << error;
        const std::vector<unsigned char> bytes = ReadBytes(file);
        const std::vector<unsigned char> expected = ReferenceEncode(encoding, in);
        // This must hold before the subtraction below, which is unsigned and would wrap if the
        // file were shorter than its audio.
        ASSERT_GE(bytes.size(), expected.size());
        // Finds where the audio starts by counting back from the end of the file, so no header
        // length is assumed. The last term allows for the pad byte after odd-sized data; with 1000
        // samples the size is even and the term is 0.
        const size_t offset = bytes.size() - expected.size() - (expected.size() & 1);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bytes.begin() + offset));

        // Reading random bytes back (every bit pattern a sample may hold).
        std::vector<unsigned char> noise(bytes.begin(), bytes.begin() + offset);
        // Bytes per sample, taken from the reference output: 3000 / 1000 = 3 for 24-bit.
        const size_t width = expected.size() / in.size();
        for (size_t i = 0; i < expected.size(); ++i)
        {
            noise.push_back(static_cast<unsigned char>(random()));
        }
        WriteBytes(file, noise);
        auto reader = WavReader::open(file, error);
        ASSERT_NE(reader, nullptr) << error;
        // 1000 is 27 times 37 plus 1, so the reader also has to deliver a last piece of one frame.
        const std::vector<float> read = ReadAll(*reader, 37);
        ASSERT_EQ(read.size(), in.size());
        for (size_t i = 0; i < read.size(); ++i)
        {
            const float want = ReferenceDecode(encoding, noise.data() + offset + width * i);
            // Any NaN is accepted for a NaN, because converting between float widths may change
            // its payload bits. Everything else must match bit for bit, including the sign of
            // zero.
            EXPECT_TRUE(SameBits(read[i], want) || (std::isnan(read[i]) && std::isnan(want)))
                << "sample " << i << ": " << read[i] << " instead of " << want;
        }
    }
}

// The clip count, alone and while encoding, agrees with the one-at-a-time rule at every length
// and place: beyond 1 in magnitude (either sign, infinities too), never exactly 1 and never NaN.
TEST(SampleCodec, CountsTheSamplesBeyondFullScaleAsAnIntegerFormatClipsThem)
{
    const float specials[] = {1.0f,      -1.0f, std::nextafter(1.0f, 2.0f), -1.5f, INFINITY,
                              -INFINITY, NAN};
    std::mt19937 random(11);
    // The background stays under full scale, so nothing but the planted special values can add to
    // the count.
    std::uniform_real_distribution<float> quiet(-0.99f, 0.99f);
    // 4099 is 4096 + 3, which leaves a tail after any loop that takes 4, 8, 16 or more samples at
    // a time in powers of two.
    std::vector<float> data(4099);
    for (float& sample : data)
        sample = quiet(random);
    // Four bytes per sample is the width of the largest integer format, so one buffer serves every
    // encoding tried below.
    std::vector<unsigned char> bytes(data.size() * 4);
    for (int round = 0; round < 50; ++round)
    {
        // Each round starts from the clean background. Two draws may hit the same position, which
        // is why the expected count is taken from the finished data and not from the number of
        // draws.
        std::vector<float> trial = data;
        for (int k = 0; k < 20; ++k)
            trial[random() % trial.size()] = specials[random() % (sizeof specials / sizeof(float))];
        for (const size_t length :
             {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{1031}, trial.size()})
        {
            size_t expected = 0;
            // This plain loop is the reference. A comparison with NaN is false, so NaN adds
            // nothing, while the float next above 1.0 stays above 1.0 in double and counts.
            for (size_t i = 0; i < length; ++i)
                expected += std::fabs(static_cast<double>(trial[i])) > 1.0 ? 1 : 0;
            SCOPED_TRACE("round " + std::to_string(round) + ", length " + std::to_string(length));
            EXPECT_EQ(CountBeyondFullScale(trial.data(), length), expected);
            // The encoder's returned count must equal the separate counter's on the same prefix of
            // the data. The encoded bytes themselves are not compared here.
            for (WavEncoding encoding :
                 {WavEncoding::Pcm8, WavEncoding::Pcm16, WavEncoding::Pcm24, WavEncoding::Pcm32})
                EXPECT_EQ(EncodeWavSamples(encoding, trial.data(), bytes.data(), length), expected)
                    << WavEncodingName(encoding);
        }
    }
}

TEST_F(AudioFileTest, WavReaderSkipsForeignChunksAndToleratesAnOversizedDataChunk)
{
    // RIFF WAVE, a LIST chunk of odd size (with its pad byte), fmt, data claiming more
    // bytes than the file holds (a streaming writer's 0xFFFFFFFF).
    std::vector<unsigned char> bytes = {
        'R', 'I', 'F', 'F', 0,    0,    0,    0,    'W',  'A',  'V',  'E',  'L', 'I', 'S', 'T',
        3,   0,   0,   0,   'a',  'b',  'c',  0,    'f',  'm',  't',  ' ',  16,  0,   0,   0,
        1,   0,   1,   0,   0x80, 0xBB, 0,    0,    0,    0x77, 1,    0,    2,   0,   16,  0,
        'd', 'a', 't', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x40, 0x00, 0xC0, 0x01};
    // The LIST body is 3 bytes plus a pad, so the format chunk starts at byte 24. A reader that
    // ignored the pad would look for the next chunk name one byte early. The RIFF size in this
    // image is 0, and the file must open all the same.
    WriteBytes(path("odd.wav"), bytes);
    std::string error;
    auto reader = WavReader::open(path("odd.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().sampleRate, 48000);
    EXPECT_EQ(reader->info().frames, 2); // the odd last byte is no whole frame
    // Five bytes follow the data header. 00 40 is 16384, giving 16384/32768 = 0.5, and 00 C0 is
    // -16384, giving -0.5.
    EXPECT_EQ(ReadAll(*reader, 16), (std::vector<float>{0.5f, -0.5f}));
}

TEST_F(AudioFileTest, WavReaderRefusesWhatItCannotRead)
{
    struct Case
    {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* message;
    };
    // Builds a 44-byte mono file at 44100 Hz with an empty data chunk, so the cases differ in the
    // tag, bit depth and alignment alone. Depth and alignment are written as one byte with a zero
    // above it, so they must stay below 256.
    auto withFormat = [&](uint16_t tag, uint16_t bits, uint16_t align)
    {
        std::vector<unsigned char> b = {'R',
                                        'I',
                                        'F',
                                        'F',
                                        0,
                                        0,
                                        0,
                                        0,
                                        'W',
                                        'A',
                                        'V',
                                        'E',
                                        'f',
                                        'm',
                                        't',
                                        ' ',
                                        16,
                                        0,
                                        0,
                                        0,
                                        static_cast<unsigned char>(tag),
                                        static_cast<unsigned char>(tag >> 8),
                                        1,
                                        0,
                                        0x44,
                                        0xAC,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        0,
                                        static_cast<unsigned char>(align),
                                        0,
                                        static_cast<unsigned char>(bits),
                                        0,
                                        'd',
                                        'a',
                                        't',
                                        'a',
                                        0,
                                        0,
                                        0,
                                        0};
        return b;
    };
    // Tag 1 is integer PCM and tag 3 is float, so the 12-bit and 16-bit float cases have a known
    // tag with a depth that is refused. The last case has a supported depth, but one 16-bit
    // channel makes a frame of 2 bytes, not 4.
    const Case cases[] = {
        {"empty.wav", {}, "not a WAV file"},
        {"text.wav",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
         "not a WAV file"},
        {"nofmt.wav",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0},
         "its data chunk comes before the format chunk"},
        {"adpcm.wav", withFormat(2, 4, 1), "unsupported sample format"},
        {"pcm12.wav", withFormat(1, 12, 2), "unsupported sample format"},
        {"float16.wav", withFormat(3, 16, 2), "unsupported sample format"},
        {"badalign.wav", withFormat(1, 16, 4), "inconsistent format chunk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(path(c.name), c.bytes);
        std::string error;
        EXPECT_EQ(WavReader::open(path(c.name), error), nullptr);
        // A substring match leaves room for surrounding text such as the file's path, while still
        // telling one reason for refusal from another.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    // No case writes this name, so it covers a file that does not exist; the message has to say
    // which one.
    EXPECT_EQ(WavReader::open(path("missing.wav"), error), nullptr);
    EXPECT_NE(error.find("missing.wav"), std::string::npos) << error;
}

// The build's own backend (libsndfile natively, the WAV code on Windows) writes what it
// read: same rate, channel count and sample format, and the same bytes of audio.
TEST_F(AudioFileTest, PlatformBackendWritesTheFormatItRead)
{
    const std::string source = path("source.wav");
    const std::vector<float> samples = ExactSamples(2 * 5000);
    std::string error;
    {
        // The inner scope destroys the writer before the backend opens the same file.
        auto writer = WavWriter::create(source, WavInfo(WavEncoding::Pcm24, 2), error);
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->write(samples.data(), 5000, error));
        ASSERT_TRUE(writer->close(error));
    }
    auto reader = OpenAudioReader(source, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().channels, 2);
    EXPECT_EQ(reader->info().frames, 5000);
    // Looks for the bit depth alone, so the rest of the description may be worded differently by
    // each backend.
    EXPECT_NE(reader->info().description.find("24"), std::string::npos)
        << reader->info().description;
    const std::vector<float> read = ReadAll(*reader, 999);
    EXPECT_EQ(read, samples);

    const std::string copy = path("copy.wav");
    // The source's own info is handed over unchanged, which is how rate, channel count and sample
    // format reach the copy.
    auto writer = CreateAudioWriter(copy, reader->info(), error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(read.data(), 5000, error));
    ASSERT_TRUE(writer->close(error));

    // The copy is read with WavReader directly, so an error shared by the backend's reading and
    // writing sides cannot hide itself. The exact format comparison also requires that no
    // extensible flag was added.
    auto again = WavReader::open(copy, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->info().format, static_cast<int>(WavEncoding::Pcm24));
    EXPECT_EQ(again->info().sampleRate, 44100);
    EXPECT_EQ(ReadAll(*again, 4096), samples);
}

TEST_F(AudioFileTest, PlatformBackendReportsUnreadableFiles)
{
    // 300 identical bytes are longer than a WAV header but contain no RIFF name, so the refusal
    // has to come from the content and not from the length.
    WriteBytes(path("noise.wav"), std::vector<unsigned char>(300, 0x5A));
    std::string error;
    EXPECT_EQ(OpenAudioReader(path("noise.wav"), error), nullptr);
    EXPECT_NE(error.find("noise.wav"), std::string::npos) << error;
    // Clearing the string makes sure the next check sees a message from the next call and not a
    // leftover.
    error.clear();
    EXPECT_EQ(OpenAudioReader(path("absent.wav"), error), nullptr);
    EXPECT_NE(error.find("absent.wav"), std::string::npos) << error;

    {
        // Closing without a single write must still leave a readable file, one with zero frames.
        auto writer = WavWriter::create(path("ok.wav"), WavInfo(WavEncoding::Pcm16, 1), error);
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->close(error));
    }
    auto reader = OpenAudioReader(path("ok.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().frames, 0);
    error.clear();
    // The empty file's info serves as a valid layout, which leaves the missing directory as the
    // reason to fail. The writer is expected to report that directory and not to create it.
    EXPECT_EQ(CreateAudioWriter((mDir / "no-such-dir" / "x.wav").string(), reader->info(), error),
              nullptr);
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
}

} // namespace
} // namespace calvento::host
