// Metadata an output keeps: the chunks of a WAV file carried byte for byte in their order,
// before and after the audio, through the platform's audio file layer (libsndfile natively,
// the built-in layer on Windows; the chunks are listed and written by the built-in layer on
// both). The expected files are built here byte by byte, so both systems are held to the
// same bytes.

#include "host/audio/AudioFile.h"

#include <gtest/gtest.h>

#include <cstdint>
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

void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

void Put16(Bytes& out, uint32_t v)
{
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A chunk with its pad byte when its size is odd.
Bytes Chunk(const std::string& id, const Bytes& body, unsigned char pad = 0)
{
    Bytes out(id.begin(), id.end());
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() % 2 != 0)
        out.push_back(pad);
    return out;
}

Bytes Join(const std::vector<Bytes>& parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

Bytes Riff(const std::vector<Bytes>& chunks)
{
    Bytes body = Join(chunks);
    Bytes out = Text("RIFF");
    Put32(out, static_cast<uint32_t>(body.size() + 4));
    const Bytes wave = Text("WAVE");
    out.insert(out.end(), wave.begin(), wave.end());
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Stereo 16-bit PCM at 48000 Hz.
Bytes FormatPcm16()
{
    Bytes fmt;
    Put16(fmt, 1);
    Put16(fmt, 2);
    Put32(fmt, 48000);
    Put32(fmt, 48000 * 4);
    Put16(fmt, 4);
    Put16(fmt, 16);
    return fmt;
}

// A broadcast extension with its time reference (samples since midnight) and a coding
// history of odd length.
Bytes Bext()
{
    Bytes bext(602, 0);
    const std::string description = "Scene 4 take 2";
    std::copy(description.begin(), description.end(), bext.begin());
    const std::string date = "2024-05-0612:30:00";
    std::copy(date.begin(), date.end(), bext.begin() + 320);
    const uint64_t timeReference = 2592000000ull; // 15 hours at 48 kHz
    for (int i = 0; i < 8; ++i)
        bext[338 + static_cast<size_t>(i)] = static_cast<unsigned char>(timeReference >> (8 * i));
    bext[346] = 1; // version
    const Bytes history = Text("A=PCM,F=48000,W=16,M=stereo\r\n");
    bext.insert(bext.end(), history.begin(), history.end());
    return bext;
}

Bytes Cue()
{
    Bytes cue;
    Put32(cue, 1);
    Put32(cue, 1); // identifier
    Put32(cue, 10);
    const Bytes data = Text("data");
    cue.insert(cue.end(), data.begin(), data.end());
    Put32(cue, 0);
    Put32(cue, 0);
    Put32(cue, 10);
    return cue;
}

Bytes Samples(size_t frames)
{
    std::mt19937 random(7);
    Bytes data;
    for (size_t i = 0; i < frames * 2; ++i)
        Put16(data, random() & 0xFFFF);
    return data;
}

class WavMetadata : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() /
               ("calvento-metadata-" + std::to_string(std::random_device{}()));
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

    // The input copied sample for sample through the platform's reader and writer, as a
    // render that passes the audio through does. `notCarried` receives what the writer names.
    void copy(const std::string& from, const std::string& to, std::vector<std::string>& notCarried)
    {
        std::string error;
        auto reader = OpenAudioReader(path(from), error);
        ASSERT_NE(reader, nullptr) << error;
        auto writer = CreateAudioWriter(path(to), reader->info(), notCarried, error);
        ASSERT_NE(writer, nullptr) << error;
        std::vector<float> block(2 * 1000);
        int64_t got;
        while ((got = reader->read(block.data(), 1000, error)) > 0)
            ASSERT_TRUE(writer->write(block.data(), got, error)) << error;
        ASSERT_EQ(got, 0) << error;
        ASSERT_TRUE(writer->close(error)) << error;
    }

    fs::path mDir;
};

// Chunks before and after the audio, odd sizes with their pad byte, several LIST chunks:
// an output laid out as the writer lays out a file is the input, byte for byte.
TEST_F(WavMetadata, EveryChunkIsCarriedByteForByteInItsPlace)
{
    const Bytes info = Join({Text("INFO"), Chunk("INAM", Text("Take 2\0")),
                             Chunk("IART", Text("Orchestra"))}); // odd inner chunk
    const Bytes adtl = Join({Text("adtl"), Chunk("labl", Join({Bytes{1, 0, 0, 0}, Text("Hit")}))});
    const Bytes ixml = Text("<?xml version=\"1.0\"?><BWFXML><SCENE>4</SCENE></BWFXML>");
    const Bytes input =
        Riff({Chunk("fmt ", FormatPcm16()), Chunk("bext", Bext()), Chunk("iXML", ixml),
              Chunk("LIST", info), Chunk("odd ", Text("xyz")), Chunk("data", Samples(1500)),
              Chunk("cue ", Cue()), Chunk("LIST", adtl), Chunk("tail", Text("12345"))});
    ASSERT_EQ(Bext().size() % 2, 1u);
    write("in.wav", input);
    std::vector<std::string> notCarried;
    copy("in.wav", "out.wav", notCarried);
    EXPECT_EQ(notCarried, std::vector<std::string>{});
    EXPECT_EQ(read("out.wav"), input);
}

// What the writer lays out itself (the format, the fact chunk, the data) takes its own place;
// the rest keeps its order, and what must not be carried is named.
TEST_F(WavMetadata, LayoutChunksAreTheWritersAndWhatIsNotCarriedIsNamed)
{
    const Bytes samples = Samples(700);
    const Bytes peak(24, 0x11);
    // The metadata before the format chunk, a PEAK chunk, a pad byte that is not zero, and a
    // last chunk that ends before its stated size.
    Bytes cut = Text("last");
    Put32(cut, 100);
    cut.push_back('x');
    const Bytes input = Join({Riff({Chunk("JUNK", Bytes(28, 0)), Chunk("fmt ", FormatPcm16()),
                                    Chunk("PEAK", peak), Chunk("note", Text("odd"), 0x5A),
                                    Chunk("data", samples), Chunk("LIST", Text("INFO"))}),
                              cut});
    // The RIFF size covers the cut chunk too, as a writer that stopped short leaves it.
    Bytes file = input;
    const uint32_t riff = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(riff >> (8 * i));
    write("in.wav", file);
    std::vector<std::string> notCarried;
    copy("in.wav", "out.wav", notCarried);

    const Bytes expected =
        Riff({Chunk("fmt ", FormatPcm16()), Chunk("JUNK", Bytes(28, 0)), Chunk("note", Text("odd")),
              Chunk("data", samples), Chunk("LIST", Text("INFO"))});
    EXPECT_EQ(read("out.wav"), expected);
    EXPECT_EQ(notCarried, (std::vector<std::string>{
                              "\"PEAK\" (the peak levels of the unprocessed audio)",
                              "\"last\" after the audio (it ends before its stated size)"}));
}

// A file without metadata is written as before: the writer's own header and the samples.
TEST_F(WavMetadata, AFileWithoutMetadataGainsNothing)
{
    const Bytes input = Riff({Chunk("fmt ", FormatPcm16()), Chunk("data", Samples(300))});
    write("in.wav", input);
    std::vector<std::string> notCarried;
    copy("in.wav", "out.wav", notCarried);
    EXPECT_EQ(read("out.wav"), input);
    EXPECT_TRUE(notCarried.empty());
}

} // namespace
} // namespace calvento::host
