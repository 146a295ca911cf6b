// The native backend reads and writes WAV files through the built-in WAV layer, as the
// Windows build does: what it reads must be exactly what libsndfile's own conversion reads,
// value for value, and what it writes must follow the one rule of both systems (round to
// nearest, ties to even, clipped; NaN gives 0) in a file libsndfile reads.

#include "host/audio/AudioFile.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using calvento::host::AudioInfo;
using calvento::host::AudioReader;
using calvento::host::AudioWriter;

namespace
{

// One parameter of the suite. `format` joins libsndfile's container and sample type flags, and
// `name` also becomes part of the test's name.
struct Layout
{
    const char* name;
    int format;
    int channels;
};

// Covers frames of 1 to 9 bytes. The three-channel 24-bit layout has frames whose size is not a
// power of two, and the extensible one shows that the container type is kept as well.
const Layout kLayouts[] = {
    {"float32 mono", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1},
    {"pcm16 mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
    {"pcm24 mono", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 1},
    {"float32 stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
    {"pcm16 stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2},
    {"pcm24 three channels", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 3},
    {"pcm16 extensible", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 2},
    {"pcm8 (libsndfile converts)", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 1},
};

// Floats that probe every rule of the conversion to integers: both ends of the range and
// beyond, the halfway points where rounding decides at 16, 24 and 32 bits, signed zeros,
// infinities, NaN, denormals, and noise.
std::vector<float> ProbeSamples()
{
    // The neighbours of 1 and -1 lie just inside and just outside the range, where clipping
    // starts. The smallest denormal must round to 0 in the integer formats but keep its bits in a
    // float file.
    std::vector<float> values = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 -0.5f,
                                 1.5f,
                                 -1.5f,
                                 1e30f,
                                 -1e30f,
                                 std::numeric_limits<float>::infinity(),
                                 -std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::quiet_NaN(),
                                 -std::numeric_limits<float>::quiet_NaN(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::min(),
                                 std::nextafter(1.0f, 0.0f),
                                 std::nextafter(1.0f, 2.0f),
                                 std::nextafter(-1.0f, 0.0f),
                                 std::nextafter(-1.0f, -2.0f)};
    // The scales are 2^15, 2^23 and 2^31, the full scale of 16, 24 and 32 bits.
    for (const double scale : {32768.0, 8388608.0, 2147483648.0})
    {
        // Five steps in quarters from each base run across the bottom of the range, zero and the
        // top. At 16 bits the middle group goes from -2 to 2.75 steps, and its ties show the rule:
        // 0.5 goes to 0, 1.5 to 2 and 2.5 to 2.
        for (const double base : {-scale - 2.0, -2.0, scale - 4.0})
        {
            for (int k = 0; k < 5; ++k)
            {
                for (const double offset : {0.0, 0.25, 0.5, 0.75})
                {
                    // Divided in double and then rounded to float, so some probes fall together:
                    // near full scale at 2^31 they all become 1 or -1, while those around zero
                    // stay exact.
                    values.push_back(static_cast<float>((base + k + offset) / scale));
                }
            }
        }
    }
    std::mt19937 random(12);
    std::uniform_real_distribution<float> wide(-1.25f, 1.25f);
    // The wide noise passes the range, so about a fifth of it is clipped. The quiet noise stays
    // below a third of a step at 16 bits (1e-5 * 32768 = 0.33) and becomes 0, but reaches about 84
    // steps at 24 bits.
    std::uniform_real_distribution<float> quiet(-1e-5f, 1e-5f);
    for (int i = 0; i < 5000; ++i)
    {
        values.push_back(wide(random));
        values.push_back(quiet(random));
    }
    return values;
}

// Runs its tests once for each entry of kLayouts, with a folder per test and layout.
class AudioFileSndfileTest : public ::testing::TestWithParam<Layout>
{
protected:
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
        {
            // A parameterised test's name holds a slash, which would otherwise name a subfolder.
            c = c == '/' ? '_' : c;
        }
        mFolder = fs::temp_directory_path() / ("calvento_audio_file_sndfile_" + name);
        // Clears what an interrupted earlier run may have left under the same fixed name.
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    // What the backend's writer would be handed for a file of this layout.
    AudioInfo Like() const
    {
        AudioInfo info;
        info.sampleRate = 48000;
        info.channels = GetParam().channels;
        info.format = GetParam().format;
        return info;
    }

    fs::path mFolder;
};

// Pieces of awkward sizes that add up to `frames`, ending with an empty one.
std::vector<int64_t> Pieces(int64_t frames)
{
    // Writing in uneven pieces shows that the result does not depend on where a call ends. For
    // 10200 frames the pieces are 1, 7, 4096, 3, 6093 and 0.
    std::vector<int64_t> pieces;
    const int64_t sizes[] = {1, 7, 4096, 3, 65536, 13};
    for (int i = 0; frames > 0; ++i)
    {
        // The 6 is the length of `sizes`, and the two must change together.
        const int64_t now = std::min(frames, sizes[i % 6]);
        pieces.push_back(now);
        frames -= now;
    }
    // The empty piece checks that writing no frames succeeds and adds nothing.
    pieces.push_back(0);
    return pieces;
}

// Writes the probes through the backend, reads the stored bytes back without conversion and
// compares them with values worked out here from the rounding rule.
TEST_P(AudioFileSndfileTest, WriterRoundsToNearestInAFileLibsndfileReads)
{
    std::vector<float> samples = ProbeSamples();
    const int channels = GetParam().channels;
    // Keeps whole frames only. ProbeSamples gives 20 + 180 + 10000 = 10200 values, which divide
    // evenly by 1, 2 and 3, so this cuts nothing until probes are added.
    samples.resize(samples.size() - samples.size() % static_cast<size_t>(channels));
    const int64_t frames = static_cast<int64_t>(samples.size()) / channels;

    const fs::path actual = mFolder / "backend.wav";
    std::string error;
    std::unique_ptr<AudioWriter> writer =
        calvento::host::CreateAudioWriter(actual.string(), Like(), error);
    ASSERT_NE(writer, nullptr) << error;
    const float* at = samples.data();
    for (const int64_t piece : Pieces(frames))
    {
        ASSERT_TRUE(writer->write(at, piece, error)) << error;
        at += piece * channels;
    }
    // The file has to be closed before libsndfile opens it, so that its header and samples are
    // complete.
    ASSERT_TRUE(writer->close(error)) << error;

    // libsndfile wants the format field zero when it opens a file for reading.
    SF_INFO sf = {};
    SNDFILE* file = sf_open(actual.c_str(), SFM_READ, &sf);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(sf.frames, frames);
    EXPECT_EQ(sf.channels, channels);
    EXPECT_EQ(sf.format, GetParam().format);
    const int sub = GetParam().format & SF_FORMAT_SUBMASK;
    // Bytes per sample; what is left over is the 8-bit layout.
    const int width = sub == SF_FORMAT_FLOAT    ? 4
                      : sub == SF_FORMAT_PCM_24 ? 3
                      : sub == SF_FORMAT_PCM_16 ? 2
                                                : 1;
    std::vector<unsigned char> bytes(samples.size() * static_cast<size_t>(width));
    // The raw read bypasses libsndfile's own conversion, which would hide what the writer stored.
    ASSERT_EQ(sf_read_raw(file, bytes.data(), static_cast<sf_count_t>(bytes.size())),
              static_cast<sf_count_t>(bytes.size()));
    sf_close(file);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const unsigned char* p = bytes.data() + i * static_cast<size_t>(width);
        // Float samples must come through unchanged. Their bits are compared because NaN differs
        // from itself and -0 equals 0 as values.
        if (sub == SF_FORMAT_FLOAT)
        {
            uint32_t want = 0;
            std::memcpy(&want, &samples[i], 4);
            ASSERT_EQ(static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16 |
                                            static_cast<uint32_t>(p[3]) << 24),
                      want)
                << "sample " << i;
            continue;
        }
        const double top = std::ldexp(1.0, width * 8 - 1);
        // nearbyint rounds ties to even in the default rounding mode. NaN is handled first,
        // because the clipping below would not turn it into 0.
        double want = std::isnan(samples[i]) ? 0.0 : std::nearbyint(double(samples[i]) * top);
        // At 16 bits `top` is 32768, so 1.0 is clipped to 32767 and -1.5 to -32768. Infinities end
        // up at the same limits.
        want = std::min(std::max(want, -top), top - 1);
        int64_t got = 0;
        for (int b = width - 1; b >= 0; --b)
            got = got * 256 + p[b];
        // 8-bit WAV samples are unsigned around 128, so byte 0 means -128. The wider ones are
        // two's complement: 65534 at 16 bits is 65534 - 65536 = -2.
        got = width == 1 ? got - 128 : got >= int64_t(top) ? got - 2 * int64_t(top) : got;
        ASSERT_EQ(got, static_cast<int64_t>(want)) << "sample " << i << ": " << samples[i];
    }
}

// The backend's reader, in pieces of several sizes and after a rewind, gives the floats that
// libsndfile's own conversion gives, bit for bit; a chunk after the samples stays unread.
TEST_P(AudioFileSndfileTest, ReaderGivesTheValuesOfLibsndfilesConversion)
{
    // Every 16-bit value, 24-bit values across the whole range, floats of every kind: the
    // bytes of the data chunk are random, with each extreme at least once.
    const int channels = GetParam().channels;
    // More than 65536, so that even a mono file has room for all 16-bit values, and no multiple of
    // the piece sizes below, so that the last read is short.
    const int64_t frames = 70001;
    const fs::path path = mFolder / "input.wav";
    {
        SF_INFO sf = {};
        sf.samplerate = 48000;
        sf.channels = channels;
        sf.format = GetParam().format;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &sf);
        ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
        // libsndfile adds a PEAK chunk to float files by default; this must be switched off before
        // the first write.
        sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
        const int width = (GetParam().format & SF_FORMAT_SUBMASK) == SF_FORMAT_FLOAT    ? 4
                          : (GetParam().format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_24 ? 3
                          : (GetParam().format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16 ? 2
                                                                                        : 1;
        std::vector<unsigned char> bytes(static_cast<size_t>(frames * channels * width));
        std::mt19937 random(7);
        // In the float layouts random bytes also give NaNs, infinities and denormals. The fixed
        // seed makes a failure repeatable.
        for (unsigned char& byte : bytes)
        {
            byte = static_cast<unsigned char>(random());
        }
        if (width == 2)
        {
            // Stores the values 0 to 65535 low byte first. They take 131072 bytes, and the
            // smallest 16-bit file here has 140002.
            for (size_t i = 0; i < 65536; ++i)
            {
                bytes[2 * i] = static_cast<unsigned char>(i);
                bytes[2 * i + 1] = static_cast<unsigned char>(i >> 8);
            }
        }
        // Read as two 24-bit samples, these are the lowest value, 0x800000, and the highest,
        // 0x7FFFFF. Placed at the very end, they do not touch the 16-bit sweep above.
        const unsigned char extremes[] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
        std::memcpy(bytes.data() + bytes.size() - sizeof extremes, extremes, sizeof extremes);
        ASSERT_EQ(sf_write_raw(file, bytes.data(), static_cast<sf_count_t>(bytes.size())),
                  static_cast<sf_count_t>(bytes.size()));
        // Closing completes the header, so a failure here would leave an input that proves
        // nothing.
        ASSERT_EQ(sf_close(file), 0);
    }
    {
        // A chunk after the samples, which libsndfile reads past.
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::ate);
        // The length is given because the text holds zero bytes, at which a C string would end.
        file.write("LIST\x04\x00\x00\x00INFO", 12);
        const auto end = static_cast<uint32_t>(file.tellp());
        // The RIFF size must take in the new chunk. It leaves out the first 8 bytes of the file
        // and is stored low byte first at offset 4: a file of 140058 bytes gets 140050.
        const unsigned char riffSize[4] = {static_cast<unsigned char>(end - 8),
                                           static_cast<unsigned char>((end - 8) >> 8),
                                           static_cast<unsigned char>((end - 8) >> 16),
                                           static_cast<unsigned char>((end - 8) >> 24)};
        file.seekp(4);
        file.write(reinterpret_cast<const char*>(riffSize), 4);
    }

    // The reference is read after the chunk was added, so both readers see the same file.
    SF_INFO sf = {};
    SNDFILE* reference = sf_open(path.c_str(), SFM_READ, &sf);
    ASSERT_NE(reference, nullptr) << sf_strerror(nullptr);
    ASSERT_EQ(sf.frames, frames);
    std::vector<float> want(static_cast<size_t>(frames * channels));
    ASSERT_EQ(sf_readf_float(reference, want.data(), frames), frames);
    sf_close(reference);

    std::string error;
    std::unique_ptr<AudioReader> reader = calvento::host::OpenAudioReader(path.string(), error);
    ASSERT_NE(reader, nullptr) << error;
    ASSERT_EQ(reader->info().frames, frames);
    // 65536 gives one full read and a rest of 4465 frames, 999 gives seventy full reads and a rest
    // of 71, and the last size asks for more than the file holds.
    for (const int64_t piece : {int64_t{65536}, int64_t{999}, frames + 10})
    {
        // From the second round on, this takes the reader back from the end of the samples to
        // their start.
        ASSERT_TRUE(reader->rewind(error)) << error;
        std::vector<float> got;
        std::vector<float> block(static_cast<size_t>(piece * channels));
        int64_t done = 0;
        for (;;)
        {
            // The count is in frames: 0 marks the end and a negative one an error.
            const int64_t read = reader->read(block.data(), piece, error);
            ASSERT_GE(read, 0) << error;
            if (read == 0)
            {
                break;
            }
            got.insert(got.end(), block.begin(), block.begin() + read * channels);
            done += read;
            // Stops a reader that runs on into the LIST chunk.
            ASSERT_LE(done, frames);
        }
        // Checked before the comparison, which indexes `got` by the size of `want`.
        ASSERT_EQ(done, frames) << "pieces of " << piece;
        for (size_t i = 0; i < want.size(); ++i)
        {
            // Compared as bits, since the random floats include NaNs, which are unequal even to
            // themselves.
            uint32_t a = 0;
            uint32_t b = 0;
            std::memcpy(&a, &want[i], 4);
            std::memcpy(&b, &got[i], 4);
            ASSERT_EQ(b, a) << "sample " << i << " in pieces of " << piece;
        }
    }
}

// WAV files are described without loading libsndfile, in libsndfile's own words.
TEST(AudioFileSndfileNames, WavSampleFormatsAreNamedAsLibsndfileNamesThem)
{
    const fs::path folder = fs::temp_directory_path() / "calvento_audio_file_sndfile_names";
    // A failed ASSERT leaves the test before the clean-up at its end, so leftovers are removed
    // here.
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (int subtype : {SF_FORMAT_PCM_U8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32,
                        SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE})
    {
        for (int major : {SF_FORMAT_WAV, SF_FORMAT_WAVEX})
        {
            SF_FORMAT_INFO named = {};
            named.format = subtype;
            // Asks libsndfile for the name of the sample type, which needs no open file. Taking
            // the expected text from the library avoids a second list here.
            ASSERT_EQ(sf_command(nullptr, SFC_GET_FORMAT_INFO, &named, sizeof named), 0);
            // The number combines container and sample type, so the twelve files have different
            // names.
            const std::string path =
                (folder / ("f" + std::to_string(major | subtype) + ".wav")).string();
            SF_INFO sf = {};
            sf.samplerate = 48000;
            sf.channels = 1;
            sf.format = major | subtype;
            SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &sf);
            ASSERT_NE(file, nullptr) << named.name;
            const float samples[4] = {0.0f, 0.5f, -0.5f, 0.25f};
            ASSERT_EQ(sf_writef_float(file, samples, 4), 4);
            // Closed before the backend opens it, so that the header is final.
            sf_close(file);
            std::string error;
            const std::unique_ptr<AudioReader> reader =
                calvento::host::OpenAudioReader(path, error);
            ASSERT_NE(reader, nullptr) << error;
            // Both containers are described simply as "WAV": 16-bit PCM gives "WAV, Signed 16 bit
            // PCM" with either.
            EXPECT_EQ(reader->info().description, std::string("WAV, ") + named.name);
        }
    }
    fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Layouts, AudioFileSndfileTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& param)
                         {
                             std::string name = param.param.name;
                             for (char& c : name)
                             {
                                 // Test names may hold only letters, digits and underscores, so
                                 // "pcm16 mono" becomes "pcm16_mono". Names in kLayouts must still
                                 // differ after this. The cast is needed because isalnum is
                                 // undefined for negative characters.
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                 {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

} // namespace
