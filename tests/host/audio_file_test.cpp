/*
 * Checks the WAV reader and writer, and the platform's audio layer above them, against files made
 * in a temporary directory. The tests either write known samples and read them back, or lay out
 * bytes by hand and see how the reader takes or refuses them. The helpers below the fixture supply
 * the samples, the format description and a loop that drains a reader, so a test mostly states its
 * numbers. Counts passed to read and write are frames, while the buffers hold interleaved samples,
 * channels times as many. A writer has to be closed before its file is opened for reading.
 */
#include "host/AudioFile.h"
#include "host/WavFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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

class AudioFileTest : public ::testing::Test
{
protected:
    // The random number in the name keeps test processes running at the same time out of each
    // other's directories.
    void SetUp() override
    {
        std::random_device random;
        mDir = fs::temp_directory_path() / ("calvento-audio-" + std::to_string(random()));
        fs::create_directories(mDir);
    }
    // Runs after the test body has returned, so readers and writers held in its locals are already
    // destroyed and their files released; Windows would refuse to delete a file still open. An
    // ASSERT that leaves the body early still ends up here. This overload of remove_all throws if
    // the removal fails.
    void TearDown() override { fs::remove_all(mDir); }

    std::string path(const char* name) const { return (mDir / name).string(); }

    fs::path mDir;
};

std::vector<unsigned char> ReadBytes(const std::string& path)
{
    // Binary mode matters on Windows, where text mode would turn CR LF into LF and change the byte
    // counts the tests rely on. A file that can't be opened gives an empty vector, which a size
    // check then catches.
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// Replaces a file that already exists. The stream is flushed and closed on return, so the caller
// can open the path at once.
void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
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
        // 37 shares no factor with 256, so the values pass through the 256 steps from -1 to
        // 127/128 before repeating: i = 0 gives -128/128 = -1, i = 1 gives -91/128. Full positive
        // scale is left out because integer encodings can't hold 1.0. Neighbouring samples differ,
        // so a shifted or swapped channel shows up.
        samples[i] = static_cast<float>(static_cast<int>((i * 37) % 256) - 128) / 128.0f;
    }
    return samples;
}

// The format is the encoding's value with the extensible flag or'ed in, and the same number is
// expected back from the reader. The channel mask is set only for the extensible form. The frame
// count is not set here, as the length follows from what is written.
AudioInfo WavInfo(WavEncoding encoding, int channels, bool extensible = false)
{
    AudioInfo info;
    info.sampleRate = 44100;
    info.channels = channels;
    info.format = static_cast<int>(encoding) | (extensible ? kWavExtensibleFlag : 0);
    info.channelMask = extensible ? 0x3Fu : 0u;
    return info;
}

// Reads from the reader's current position to its end, so a second pass over the same reader needs
// a rewind first. The block is in frames and may be larger than what is left.
std::vector<float> ReadAll(AudioReader& reader, int64_t block)
{
    std::vector<float> all;
    std::vector<float> buffer(static_cast<size_t>(block * reader.info().channels));
    std::string error;
    for (;;)
    {
        const int64_t got = reader.read(buffer.data(), block, error);
        // A negative count is a failed read: it fails the test here, and the loop then ends with
        // the samples gathered so far. Zero is the normal end.
        EXPECT_GE(got, 0) << error;
        if (got <= 0)
        {
            break;
        }
        // Only the part that was filled is appended, since the last block is usually short: 1001
        // frames in blocks of 256 end with 233.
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
            // 1001 frames of three channels make 3003 samples. In 8-bit and 24-bit that is an odd
            // number of data bytes (3003 and 9009), so the odd-length data chunk is covered too.
            const std::vector<float> samples = ExactSamples(3 * 1001);
            std::string error;
            auto writer = WavWriter::Create(file, WavInfo(encoding, 3, extensible), error);
            ASSERT_NE(writer, nullptr) << error;
            ASSERT_TRUE(writer->write(samples.data(), 600, error)) << error;
            // The second write continues where the first stopped: 600 frames of three channels are
            // 1800 samples, and the remaining 401 frames bring the total to 1001.
            ASSERT_TRUE(writer->write(samples.data() + 1800, 401, error)) << error;
            ASSERT_TRUE(writer->close(error)) << error;

            auto reader = WavReader::Open(file, error);
            ASSERT_NE(reader, nullptr) << error;
            EXPECT_EQ(reader->info().sampleRate, 44100);
            EXPECT_EQ(reader->info().channels, 3);
            EXPECT_EQ(reader->info().frames, 1001);
            EXPECT_EQ(reader->info().format, WavInfo(encoding, 3, extensible).format);
            EXPECT_EQ(reader->info().channelMask, extensible ? 0x3Fu : 0u);
            EXPECT_EQ(ReadAll(*reader, 256), samples);
            // Rewinding has to return to the first audio frame, not to the start of the file. The
            // second pass uses another block size, 1000 frames and then 1, so the result can't
            // depend on how reads are divided.
            ASSERT_TRUE(reader->rewind(error));
            EXPECT_EQ(ReadAll(*reader, 1000), samples);
        }
    }
}

TEST_F(AudioFileTest, WavWriterClipsAndRoundsIntegerSamples)
{
    const std::string file = path("clip.wav");
    // Two values beyond full scale, the two ends of the scale, half a 16-bit step, and a NaN. 1.0
    // scales to 32768, one more than 16 bits hold, so it is clipped to 32767, while -1.0 fits
    // exactly. The half step becomes 0 and the NaN is written as silence.
    const float in[] = {1.5f, -2.0f, 1.0f, -1.0f, 0.5f / 32768.0f, NAN};
    std::string error;
    auto writer = WavWriter::Create(file, WavInfo(WavEncoding::Pcm16, 1), error);
    ASSERT_NE(writer, nullptr);
    ASSERT_TRUE(writer->write(in, 6, error));
    ASSERT_TRUE(writer->close(error));
    const std::vector<unsigned char> bytes = ReadBytes(file);
    // The plain PCM header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
    // the data chunk's header. Six mono 16-bit samples add 12. The loop below depends on the audio
    // starting at byte 44.
    ASSERT_EQ(bytes.size(), 44u + 12u);
    const int16_t expected[] = {32767, -32768, 32767, -32768, 0, 0};
    for (int i = 0; i < 6; ++i)
    {
        // Low byte first; the shift binds tighter than the or. The cast restores the sign: bytes
        // 00 80 give 32768, which becomes -32768.
        EXPECT_EQ(static_cast<int16_t>(bytes[44 + 2 * i] | bytes[45 + 2 * i] << 8), expected[i])
            << i;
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
    WriteBytes(path("odd.wav"), bytes);
    std::string error;
    auto reader = WavReader::Open(path("odd.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    // Stored as 80 BB 00 00, which is 0xBB80. Getting it right means the reader stepped over the
    // pad byte after the three-byte LIST body.
    EXPECT_EQ(reader->info().sampleRate, 48000);
    EXPECT_EQ(reader->info().frames, 2); // the odd last byte is no whole frame
    // 0x4000 is 16384, and 16384/32768 is 0.5; 0xC000 is -16384 and gives -0.5.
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
    // Builds a complete 44-byte mono file at 44100 Hz with no audio, in which just the tag, the
    // bit depth and the frame size vary. The last two are stored as a low byte with a zero above
    // it, so they must stay below 256.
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
    // Each message is the reason expected for that input. The 12-bit and 16-bit float cases have a
    // frame size that suits their depth, leaving the format itself as the cause; the last case is
    // valid 16-bit PCM except that a mono frame is stated as 4 bytes instead of 2.
    const Case cases[] = {
        {"empty.wav", {}, "not a RIFF WAVE file"},
        {"text.wav",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'},
         "not a RIFF WAVE file"},
        {"nofmt.wav",
         {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'd', 'a', 't', 'a', 0, 0, 0, 0},
         "data chunk before the format chunk"},
        {"adpcm.wav", withFormat(2, 4, 1), "unsupported sample format"},
        {"pcm12.wav", withFormat(1, 12, 2), "unsupported sample format"},
        {"float16.wav", withFormat(3, 16, 2), "unsupported sample format"},
        {"badalign.wav", withFormat(1, 16, 4), "inconsistent format chunk"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteBytes(path(c.name), c.bytes);
        // A new string for each case, so a message left by the previous one can't satisfy the
        // check.
        std::string error;
        EXPECT_EQ(WavReader::Open(path(c.name), error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::string error;
    EXPECT_EQ(WavReader::Open(path("missing.wav"), error), nullptr);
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
        auto writer = WavWriter::Create(source, WavInfo(WavEncoding::Pcm24, 2), error);
        ASSERT_NE(writer, nullptr);
        ASSERT_TRUE(writer->write(samples.data(), 5000, error));
        ASSERT_TRUE(writer->close(error));
    }
    auto reader = OpenAudioReader(source, error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().channels, 2);
    EXPECT_EQ(reader->info().frames, 5000);
    EXPECT_NE(reader->info().description.find("24"), std::string::npos)
        << reader->info().description;
    const std::vector<float> read = ReadAll(*reader, 999);
    // Exact equality holds because these samples are whole 24-bit steps, so the conversion to
    // float and back loses nothing.
    EXPECT_EQ(read, samples);

    const std::string copy = path("copy.wav");
    // The reader's own info is handed on unchanged, which is how the sample format reaches the new
    // file.
    auto writer = CreateAudioWriter(copy, reader->info(), error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(read.data(), 5000, error));
    ASSERT_TRUE(writer->close(error));

    // The copy is opened with the WAV reader directly, so its format can be compared with the
    // encoding's value whichever backend wrote it.
    auto again = WavReader::Open(copy, error);
    ASSERT_NE(again, nullptr) << error;
    EXPECT_EQ(again->info().format, static_cast<int>(WavEncoding::Pcm24));
    EXPECT_EQ(again->info().sampleRate, 44100);
    EXPECT_EQ(ReadAll(*again, 4096), samples);
}

TEST_F(AudioFileTest, PlatformBackendReportsUnreadableFiles)
{
    WriteBytes(path("noise.wav"), std::vector<unsigned char>(300, 0x5A));
    std::string error;
    EXPECT_EQ(OpenAudioReader(path("noise.wav"), error), nullptr);
    EXPECT_NE(error.find("noise.wav"), std::string::npos) << error;
    // Cleared so that the next message has to come from the next call.
    error.clear();
    EXPECT_EQ(OpenAudioReader(path("absent.wav"), error), nullptr);
    EXPECT_NE(error.find("absent.wav"), std::string::npos) << error;

    {
        auto writer = WavWriter::Create(path("ok.wav"), WavInfo(WavEncoding::Pcm16, 1), error);
        ASSERT_NE(writer, nullptr);
        // Closing without a single write must still leave a readable file, with zero frames.
        ASSERT_TRUE(writer->close(error));
    }
    auto reader = OpenAudioReader(path("ok.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().frames, 0);
    error.clear();
    // The info comes from a file that opened correctly, so the missing directory is what makes
    // this fail; the writer is expected to report it, not to create it.
    EXPECT_EQ(CreateAudioWriter((mDir / "no-such-dir" / "x.wav").string(), reader->info(), error),
              nullptr);
    EXPECT_NE(error.find("no-such-dir"), std::string::npos) << error;
}

} // namespace
} // namespace calvento::host
