// WAV files that push the audio layer: many chunks, files the format's rules forbid, RIFF sizes
// left short, RF64 and BW64 in and out, speaker masks, rounding and dither. The platform's
// reader and writer (the built-in WAV layer on both systems) are held to bytes built here, so
// both systems give the same answers.

#include "host/audio/AudioFile.h"
#include "host/audio/WavFormat.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"
#include "tests/host/HostileFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

using test::Chunk;
using test::Join;
using test::Put16;
using test::Put32;
using test::Put64;
using test::Riff;
using test::Text;

// PCM at 48000 Hz; extensible with `mask` when given.
Bytes Format(int channels, int bits, int64_t mask = -1)
{
    const int block = channels * bits / 8;
    Bytes fmt;
    Put16(fmt, mask >= 0 ? 0xFFFE : 1);
    Put16(fmt, static_cast<uint32_t>(channels));
    Put32(fmt, 48000);
    Put32(fmt, static_cast<uint32_t>(48000 * block));
    Put16(fmt, static_cast<uint32_t>(block));
    Put16(fmt, static_cast<uint32_t>(bits));
    if (mask >= 0)
    {
        Put16(fmt, 22);
        Put16(fmt, static_cast<uint32_t>(bits));
        Put32(fmt, static_cast<uint32_t>(mask));
        Put16(fmt, 1);
        const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        fmt.insert(fmt.end(), std::begin(tail), std::end(tail));
    }
    return fmt;
}

Bytes Samples(size_t bytes)
{
    std::mt19937 random(11);
    Bytes data(bytes);
    for (unsigned char& byte : data)
        byte = static_cast<unsigned char>(random());
    return data;
}

// An RF64 (or BW64) head with its ds64 chunk: all 32-bit sizes are 0xFFFFFFFF.
Bytes Rf64(const std::string& form, const std::vector<Bytes>& before, const Bytes& samples,
           int blockAlign, const std::vector<Bytes>& after)
{
    const Bytes rest =
        Join({Join(before), Text("data"), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, samples, Join(after)});
    Bytes ds64;
    Put64(ds64, 4 + 36 + rest.size());
    Put64(ds64, samples.size());
    Put64(ds64, samples.size() / static_cast<size_t>(blockAlign));
    Put32(ds64, 0);
    return Join(
        {Text(form), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Text("WAVE"), Chunk("ds64", ds64), rest});
}

class WavHostile : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() /
               ("calvento-wav-hostile-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    std::string path(const std::string& name) const { return (mDir / name).string(); }

    void write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(path(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }

    Bytes read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // The input copied through the platform's reader and writer, as a render that passes the
    // audio through does.
    void copy(const std::string& from, const std::string& to, std::vector<std::string>& notCarried)
    {
        std::string error;
        auto reader = OpenAudioReader(path(from), error);
        ASSERT_NE(reader, nullptr) << error;
        auto writer = CreateAudioWriter(path(to), reader->info(), notCarried, error);
        ASSERT_NE(writer, nullptr) << error;
        const int channels = reader->info().channels;
        std::vector<float> block(static_cast<size_t>(channels) * 1000);
        int64_t got;
        while ((got = reader->read(block.data(), 1000, error)) > 0)
            ASSERT_TRUE(writer->write(block.data(), got, error)) << error;
        ASSERT_EQ(got, 0) << error;
        ASSERT_TRUE(writer->close(error)) << error;
    }

    // `samples` written through the platform's writer in the layout of the 16-bit stereo
    // file `like`, with or without dither.
    Bytes written(const std::vector<float>& samples, bool dither)
    {
        std::string error;
        auto reader = OpenAudioReader(path("like.wav"), error);
        EXPECT_NE(reader, nullptr) << error;
        if (reader == nullptr)
            return {};
        AudioInfo info = reader->info();
        info.dither = dither;
        auto writer = CreateAudioWriter(path("written.wav"), info, error);
        EXPECT_NE(writer, nullptr) << error;
        EXPECT_TRUE(writer->write(samples.data(), static_cast<int64_t>(samples.size() / 2), error));
        EXPECT_TRUE(writer->close(error)) << error;
        const Bytes file = read("written.wav");
        return Bytes(file.begin() + 44, file.end());
    }

    fs::path mDir;
};

// 200,000 empty chunks after the audio, two kinds taking turns: 4096 are kept, 16 dropped ones
// are named, the rest counted on one line. A run of one kind is one entry with its count.
TEST_F(WavHostile, ManyChunksAreKeptUpToTheBoundAndTheRestCounted)
{
    const auto metadataOf = [this](int count, bool turns)
    {
        Bytes empties;
        for (int i = 0; i < count; ++i)
        {
            if (turns && i % 2 == 1)
                empties.insert(empties.end(), {'s', 'k', 'i', 'p', 0, 0, 0, 0});
            else
                empties.insert(empties.end(), {'v', 'o', 'i', 'd', 0, 0, 0, 0});
        }
        write("in.wav",
              Join({Riff({Chunk("fmt ", Format(2, 16)), Chunk("data", Samples(400))}), empties}));
        // The RIFF size covers every chunk.
        Bytes file = read("in.wav");
        const auto riff = static_cast<uint32_t>(file.size() - 8);
        for (int i = 0; i < 4; ++i)
            file[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(riff >> (8 * i));
        write("in.wav", file);
        std::string error;
        auto reader = OpenAudioReader(path("in.wav"), error);
        EXPECT_NE(reader, nullptr) << error;
        return reader == nullptr ? AudioMetadata{} : reader->info().metadata;
    };

    AudioMetadata metadata = metadataOf(200000, true);
    EXPECT_EQ(metadata.chunks.size(), kMaxMetadataChunks);
    ASSERT_EQ(metadata.notCarried.size(), wav::kMaxChunksNamed + 1);
    EXPECT_EQ(metadata.notCarried.front(),
              "\"void\" (beyond the 4096 chunks of metadata an output keeps)");
    EXPECT_EQ(metadata.notCarried[1],
              "\"skip\" (beyond the 4096 chunks of metadata an output keeps)");
    EXPECT_EQ(metadata.notCarried.back(),
              std::to_string(200000 - 4096 - 16) +
                  " more chunks (0 bytes) beyond the 4096 chunks and 64 MB of metadata an "
                  "output keeps");

    metadata = metadataOf(200000, false);
    EXPECT_EQ(metadata.chunks.size(), kMaxMetadataChunks);
    EXPECT_EQ(metadata.notCarried,
              std::vector<std::string>{std::to_string(200000 - 4096) +
                                       " \"void\" chunks (beyond the 4096 chunks of metadata an "
                                       "output keeps)"});
}

// Files the format's rules forbid are refused in our words, the same on both systems.
TEST_F(WavHostile, BrokenFilesAreRefusedInOurWords)
{
    Bytes manyBefore;
    for (int i = 0; i < 5000; ++i)
        manyBefore.insert(manyBefore.end(), {'v', 'o', 'i', 'd', 0, 0, 0, 0});
    const Bytes fmt = Chunk("fmt ", Format(1, 16));
    const Bytes data = Chunk("data", Samples(100));
    Bytes rf64 = Riff({fmt, data});
    std::memcpy(rf64.data(), "RF64", 4);
    const struct
    {
        const char* name;
        Bytes file;
        const char* words;
    } cases[] = {
        {"two_formats", Riff({fmt, fmt, data}), "it has two format chunks"},
        {"second_data", Riff({fmt, data, data}), "it has two data chunks"},
        {"format_after_audio", Riff({fmt, data, fmt}), "it has two format chunks"},
        {"many_before", Riff({fmt, manyBefore, data}),
         "more than 4096 chunks stand before its audio"},
        {"no_data", Riff({fmt}), "it has no audio (no data chunk)"},
        {"no_format", Riff({data}), "its data chunk comes before the format chunk"},
        {"rf64_without_ds64", rf64, "an RF64 file without its ds64 chunk"},
    };
    for (const auto& c : cases)
    {
        const std::string file = std::string(c.name) + ".wav";
        write(file, c.file);
        std::string error;
        EXPECT_EQ(OpenAudioReader(path(file), error), nullptr) << c.name;
        EXPECT_EQ(error, "cannot read " + path(file) + ": " + c.words) << c.name;
    }
}

// A writer that left the RIFF size short: a last chunk whole in the file is carried; bytes
// past the form that are no chunk are not the file's.
TEST_F(WavHostile, AChunkWholeInTheFileIsCarriedWhenTheRiffSizeIsShort)
{
    const Bytes smpl = Chunk("smpl", Samples(60));
    const Bytes whole = Riff({Chunk("fmt ", Format(2, 16)), Chunk("data", Samples(800)), smpl});
    Bytes shortSize = whole;
    shortSize[4] = static_cast<unsigned char>(shortSize[4] - 4);
    write("short.wav", shortSize);
    std::vector<std::string> notCarried;
    copy("short.wav", "out.wav", notCarried);
    EXPECT_EQ(read("out.wav"), whole);
    EXPECT_TRUE(notCarried.empty());

    write("trailing.wav", Join({whole, Bytes(8, 0)}));
    notCarried.clear();
    copy("trailing.wav", "out2.wav", notCarried);
    EXPECT_EQ(read("out2.wav"), whole);
    EXPECT_TRUE(notCarried.empty());
}

// RF64 and BW64 are read with their chunks in their places; a small output is plain RIFF.
TEST_F(WavHostile, Rf64AndBw64AreReadWithTheChunkOrderKept)
{
    const Bytes bext = Chunk("bext", Samples(602));
    const Bytes ixml = Chunk("iXML", Text("<BWFXML><SCENE>9</SCENE></BWFXML>"));
    const Bytes samples = Samples(6 * 1000);
    for (const char* form : {"RF64", "BW64"})
    {
        write("in.wav", Rf64(form, {Chunk("fmt ", Format(2, 24)), bext}, samples, 6, {ixml}));
        std::vector<std::string> notCarried;
        copy("in.wav", "out.wav", notCarried);
        EXPECT_EQ(read("out.wav"),
                  Riff({Chunk("fmt ", Format(2, 24)), bext, Chunk("data", samples), ixml}))
            << form;
        EXPECT_TRUE(notCarried.empty()) << form;
    }
}

// An output that will pass the limit is RF64 with its ds64 chunk from the first byte; under
// it, plain RIFF.
TEST_F(WavHostile, AnOutputPastTheLimitIsRf64)
{
    std::string error;
    write("in.wav", Riff({Chunk("fmt ", Format(2, 16)), Chunk("data", Samples(4000)),
                          Chunk("iXML", Text("<a/>"))}));
    auto reader = OpenAudioReader(path("in.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<float> samples(2000);
    ASSERT_EQ(reader->read(samples.data(), 1000, error), 1000);
    const Bytes input = read("in.wav");
    const Bytes data(input.begin() + 44, input.begin() + 44 + 4000);

    AudioInfo like = reader->info();
    like.format = like.builtinWavFormat;
    for (const int64_t limit : {int64_t{1000}, int64_t{100000}})
    {
        auto writer = WavWriter::create(path("out.wav"), like, error, limit);
        ASSERT_NE(writer, nullptr) << error;
        ASSERT_TRUE(writer->write(samples.data(), 1000, error)) << error;
        ASSERT_TRUE(writer->close(error)) << error;
        Bytes expected;
        if (limit == 1000)
        {
            const Bytes rest =
                Join({Chunk("fmt ", Format(2, 16)), Text("data"), Bytes{0xFF, 0xFF, 0xFF, 0xFF},
                      data, Chunk("iXML", Text("<a/>"))});
            Bytes ds64;
            Put64(ds64, 4 + 36 + rest.size());
            Put64(ds64, 4000);
            Put64(ds64, 1000);
            Put32(ds64, 0);
            expected = Join({Text("RF64"), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Text("WAVE"),
                             Chunk("ds64", ds64), rest});
        }
        else
        {
            expected = input;
        }
        EXPECT_EQ(read("out.wav"), expected) << "limit " << limit;

        auto again = OpenAudioReader(path("out.wav"), error);
        ASSERT_NE(again, nullptr) << error;
        EXPECT_EQ(again->info().frames, 1000);
        ASSERT_EQ(again->info().metadata.chunks.size(), 1u);
        EXPECT_TRUE(again->info().metadata.chunks.back().afterAudio);
    }
    // A plain RIFF file that would grow past the limit is refused, not wrapped around.
    like.frames = 10;
    auto writer = WavWriter::create(path("grown.wav"), like, error, 1000);
    ASSERT_NE(writer, nullptr) << error;
    EXPECT_FALSE(writer->write(samples.data(), 1000, error));
}

// A real RF64 file past 4 GiB (sparse: the samples are a hole), with a chunk after them.
TEST_F(WavHostile, AnRf64FilePastFourGiBIsRead)
{
    const uint64_t dataBytes = (uint64_t{9} << 29) + 4; // 4.5 GiB, whole stereo 16-bit frames
    Bytes after = Chunk("iXML", Text("<far/>"));
    Bytes ds64;
    Put64(ds64, 4 + 36 + 24 + 8 + dataBytes + after.size());
    Put64(ds64, dataBytes);
    Put64(ds64, dataBytes / 4);
    Put32(ds64, 0);
    const Bytes head =
        Join({Text("RF64"), Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Text("WAVE"), Chunk("ds64", ds64),
              Chunk("fmt ", Format(2, 16)), Text("data"), Bytes{0xFF, 0xFF, 0xFF, 0xFF}});
    {
        std::FILE* file = std::fopen(path("big.wav").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(head.data(), 1, head.size(), file), head.size());
        ASSERT_EQ(wav::Seek(file, static_cast<int64_t>(head.size() + dataBytes), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(after.data(), 1, after.size(), file), after.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    std::string error;
    auto reader = OpenAudioReader(path("big.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().frames, static_cast<int64_t>(dataBytes / 4));
    EXPECT_EQ(reader->info().declaredFrames, -1);
    ASSERT_EQ(reader->info().metadata.chunks.size(), 1u);
    EXPECT_EQ(reader->info().metadata.chunks[0].id, "iXML");
    EXPECT_TRUE(reader->info().metadata.chunks[0].afterAudio);
    reader.reset();
    fs::remove(path("big.wav"));
}

// An eight-channel file with side speakers (as sox writes it) keeps its mask and layout.
TEST_F(WavHostile, TheSpeakerMaskIsKept)
{
    for (const int64_t mask : {int64_t{0x63F}, int64_t{0}, int64_t{0x80000000}})
    {
        const Bytes input =
            Riff({Chunk("fmt ", Format(8, 16, mask)), Chunk("data", Samples(16 * 200))});
        write("in.wav", input);
        std::vector<std::string> notCarried;
        copy("in.wav", "out.wav", notCarried);
        EXPECT_EQ(read("out.wav"), input) << "mask " << mask;
    }
}

// Integer outputs: round to nearest (ties to even), clipped; dither only when asked, and then
// the same every time and within one step of the plain rounding.
TEST_F(WavHostile, IntegerSamplesRoundToNearestAndDitherIsRepeatable)
{
    write("like.wav", Riff({Chunk("fmt ", Format(2, 16)), Chunk("data", Samples(4))}));
    const float step = 1.0f / 32768.0f;
    const std::vector<float> edges = {0.5f * step,  1.5f * step,    2.5f * step,  -0.5f * step,
                                      -1.5f * step, 0.49f * step,   0.51f * step, 2.0f,
                                      -2.0f,        32767.5f * step};
    const std::vector<int16_t> want = {0, 2, 2, 0, -2, 0, 1, 32767, -32768, 32767};
    const Bytes plain = written(edges, false);
    ASSERT_EQ(plain.size(), 2 * want.size());
    for (size_t i = 0; i < want.size(); ++i)
    {
        EXPECT_EQ(static_cast<int16_t>(plain[2 * i] | plain[2 * i + 1] << 8), want[i])
            << "sample " << i;
    }

    std::vector<float> ramp(2 * 5000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = 0.3f * std::sin(0.001f * static_cast<float>(i));
    const Bytes rounded = written(ramp, false);
    const Bytes dithered = written(ramp, true);
    EXPECT_EQ(written(ramp, true), dithered);
    EXPECT_NE(dithered, rounded);
    for (size_t i = 0; i < ramp.size(); ++i)
    {
        const int a = static_cast<int16_t>(rounded[2 * i] | rounded[2 * i + 1] << 8);
        const int b = static_cast<int16_t>(dithered[2 * i] | dithered[2 * i + 1] << 8);
        ASSERT_LE(std::abs(a - b), 1) << "sample " << i;
    }
}

} // namespace
} // namespace calvento::host
