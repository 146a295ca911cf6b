/*
 * Tests the writer and reader of the mono float WAV file that is exchanged with a companion
 * application. Small helpers build the expected bytes by hand, so the files are checked against an
 * independent layout and not just against the code's own output. The fixture gives each test a
 * fresh folder and one file path; a test then either writes through the writer and inspects the
 * raw bytes, or plants bytes and opens them with the reader. Status codes carry the results: 0 for
 * success, otherwise a code that tells which step failed. The last group puts links and a fifo at
 * the path and checks that both sides refuse them.
 */
#include "plugin/exchange/InterfaceWav.h"

#include "plugin/protocol/StatusCodes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace calvento;

namespace
{

// Gives the four bytes lowest first, as WAV size fields need, whatever the byte order of the
// machine. For example, 48000 is 0xBB80 and becomes 80 BB 00 00.
std::string U32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
    // The length is passed because the array has no terminator and may hold zero bytes, which
    // would otherwise end the string early.
    return std::string(b, 4);
}

std::string U16(std::uint16_t v)
{
    const char b[2] = {static_cast<char>(v), static_cast<char>(v >> 8)};
    return std::string(b, 2);
}

// Copies the floats in the machine's own byte order, so comparing the result with file contents
// expects samples stored as they lie in memory.
std::string Floats(const std::vector<float>& samples)
{
    std::string bytes(samples.size() * 4, '\0');
    // The data pointer of an empty vector may be null, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (!samples.empty())
        std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

// Joins id, size and body without a padding byte after an odd body. A one-byte "junk" chunk
// therefore takes 9 bytes and the next id follows at once; the offsets listed in the cut-off test
// count on this.
std::string Chunk(const char* id, const std::string& body)
{
    return std::string(id, 4) + U32(static_cast<std::uint32_t>(body.size())) + body;
}

// Even frames climb and odd frames fall around the start value: 0.25, 0.249, 0.252, 0.247 and so
// on. Neighbours differ, so a shifted or swapped sample shows up in a comparison.
std::vector<float> Ramp(std::size_t frames, float start = 0.25f)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = start + 0.001f * static_cast<float>(i) * (i % 2 ? -1.0f : 1.0f);
    return samples;
}

// A processed file as a companion application might write it, with every part adjustable.
struct WavShape
{
    // Each of the four ids needs at least four characters, because exactly four are copied from
    // it; hence the trailing space in "fmt ".
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    const char* fmt = "fmt ";
    const char* data = "data";
    std::uint16_t tag = 3;
    std::uint16_t channels = 1;
    std::uint32_t rate = 44100;
    std::uint16_t bits = 32;
    std::size_t formatExtra = 0; // bytes beyond the 16 of the format chunk
    int foreignBeforeFormat = 0; // chunks between "WAVE" and the format chunk
    int foreignBeforeData = 0;   // chunks between the format and the data chunk
    std::vector<float> samples = Ramp(10);
    std::uint32_t dataBytesOverride = 0xffffffff; // keep the real size when all ones

    // Builds the whole file in memory from the fields. With the defaults the body is 4 + 24 + 8 +
    // 40 = 76 bytes, and the file is 84 bytes with its samples starting at offset 44.
    std::string Bytes() const
    {
        std::string body = std::string(wave, 4);
        // Body sizes run 1, 2, 3, 1 and so on, so the search for the format chunk has to step over
        // odd sizes as well as even ones.
        for (int i = 0; i < foreignBeforeFormat; ++i)
            body += Chunk("junk", std::string(static_cast<std::size_t>(i % 3 + 1), 'j'));
        // The byte rate and the frame size follow from the other fields, 44100 * 1 * 32 / 8 =
        // 176400 and 4 by default, so a case that changes the channels or bits still gets matching
        // values.
        std::string format = U16(tag) + U16(channels) + U32(rate) +
                             U32(rate * channels * bits / 8) +
                             U16(static_cast<std::uint16_t>(channels * bits / 8)) + U16(bits) +
                             std::string(formatExtra, '\0');
        body += Chunk(fmt, format);
        for (int i = 0; i < foreignBeforeData; ++i)
            body += Chunk(i == 0 ? "LIST" : "junk", std::string(6, 'x'));
        const std::string sampleBytes = Floats(samples);
        // The override changes only the size the data chunk claims. The samples written after it
        // and the RIFF size keep their real lengths, which lets a case claim more than the file
        // holds.
        const std::uint32_t dataBytes = dataBytesOverride == 0xffffffff
                                            ? static_cast<std::uint32_t>(sampleBytes.size())
                                            : dataBytesOverride;
        body += std::string(data, 4) + U32(dataBytes) + sampleBytes;
        return std::string(riff, 4) + U32(static_cast<std::uint32_t>(body.size())) + body;
    }
};

class InterfaceWavTest : public ::testing::Test
{
protected:
    // The folder is named after the test alone, without its suite, so a new test on this fixture
    // needs a name that no other suite here uses if they may run at the same time.
    void SetUp() override
    {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_'); // parameterised names hold a '/'
        folder = fs::temp_directory_path() / ("calvento_wav_" + name);
        // A run that was stopped before TearDown may have left files behind, and the tests that
        // expect a missing file need an empty folder.
        fs::remove_all(folder);
        fs::create_directories(folder);
        path = (folder / "Calvento_interface_0.wav").string();
    }
    void TearDown() override { fs::remove_all(folder); }

    // Replaces any earlier contents. The stream closes when the method returns, so the bytes are
    // in the file before a reader opens it.
    void WriteFile(const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    // Gives an empty string when the file can't be opened, so callers compare the size or contents
    // to notice that.
    std::string FileBytes() const
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Opens the file as the render pass does: mono at 44100 Hz, `frames` frames expected.
    int OpenExpecting(InterfaceWavReader& reader, std::int64_t frames, float rate = 44100.0f)
    {
        return reader.Open(path, InterfaceFormat{1, rate}, frames);
    }

    fs::path folder;
    std::string path;
};

} // namespace

// Two blocks go through one writer, and the result is compared byte by byte with a header built by
// hand. The total given to Close is 1024 + 300 = 1324 frames, so the data size is 5296 and the
// RIFF size 36 + 5296 = 5332.
TEST_F(InterfaceWavTest, WrittenFileHasTheHeaderFieldByFieldAndTheRawSamples)
{
    const std::vector<float> first = Ramp(1024, 0.5f);
    const std::vector<float> second = Ramp(300, -0.75f);

    InterfaceWavWriter writer;
    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 48000.0f}), 0);
    EXPECT_TRUE(writer.IsOpen());
    ASSERT_EQ(writer.Write(first.data(), first.size()), 0);
    ASSERT_EQ(writer.Write(second.data(), second.size()), 0);
    ASSERT_EQ(writer.Close(1324), 0);
    EXPECT_FALSE(writer.IsOpen());

    const std::string expectedHeader = std::string("RIFF") + U32(36 + 1324 * 4) + "WAVE" + "fmt " +
                                       U32(16) + U16(3) + U16(1) + U32(48000) + U32(192000) +
                                       U16(4) + U16(32) + "data" + U32(1324 * 4);
    // Ties the hand-built header to the shared constant, so the offset 44 used below stays in step
    // with it.
    ASSERT_EQ(expectedHeader.size(), kExchangeHeaderSize);
    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 44u + 1324 * 4);
    EXPECT_EQ(bytes.substr(0, 44), expectedHeader);
    EXPECT_EQ(bytes.substr(44), Floats(first) + Floats(second));

    // Left untouched by the companion, the file passes the render side's check.
    InterfaceWavReader reader;
    ASSERT_EQ(reader.Open(path, InterfaceFormat{1, 48000.0f}, 1324), 0);
    std::vector<float> back(1024);
    ASSERT_EQ(reader.Read(back.data(), back.size()), 0);
    EXPECT_EQ(back, first);
    // Shrinks the buffer to the second block's length and clears it, so values left from the first
    // read can't pass for the second block.
    back.assign(300, 0.0f);
    ASSERT_EQ(reader.Read(back.data(), back.size()), 0);
    EXPECT_EQ(back, second);
    EXPECT_EQ(reader.Read(back.data(), 1), kStatusReadSamples) << "past the end";
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
}

TEST_F(InterfaceWavTest, LongSelectionsKeepEverySampleInOrderAcrossGatheredPieces)
{
    // Blocks of an odd size, silence between them and one block larger than the gathering
    // buffer: the file holds exactly what was written, in order.
    InterfaceWavWriter writer;
    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 48000.0f}), 0);
    std::vector<float> expected;
    // Seven samples more than the buffer holds, so this block can't be gathered in one piece.
    const std::size_t largeBlock = kInterfaceStreamBuffer / sizeof(float) + 7;
    for (std::size_t block = 0; block < 300; ++block)
    {
        const std::size_t frames = block == 150 ? largeBlock : 1000 + block % 3;
        // Blocks 7, 57, 107, 157, 207 and 257 are silent. Block 150, the large one, is not among
        // them and goes through Write.
        if (block % 50 == 7)
        {
            ASSERT_EQ(writer.WriteSilence(frames), 0);
            expected.insert(expected.end(), frames, 0.0f);
            continue;
        }
        // Each value comes from the sample's position in the whole file, so a lost, repeated or
        // reordered block changes the comparison even though the blocks are nearly the same size.
        std::vector<float> samples(frames);
        for (std::size_t i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(expected.size() + i) * 1e-6f;
        ASSERT_EQ(writer.Write(samples.data(), frames), 0);
        expected.insert(expected.end(), samples.begin(), samples.end());
    }
    ASSERT_EQ(writer.Close(static_cast<std::int64_t>(expected.size())), 0);

    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 44 + expected.size() * 4);
    EXPECT_EQ(bytes.substr(40, 4), U32(static_cast<std::uint32_t>(expected.size() * 4)));
    // A plain truth check, because EXPECT_EQ would print both strings on failure, and they hold
    // more than a million bytes each.
    EXPECT_TRUE(bytes.substr(44) == Floats(expected));

    InterfaceWavReader reader;
    ASSERT_EQ(
        reader.Open(path, InterfaceFormat{1, 48000.0f}, static_cast<std::int64_t>(expected.size())),
        0);
    std::vector<float> back(expected.size());
    // Pieces of 1024 frames don't line up with the written blocks of 1000 to 1002, so reads cross
    // their borders. The last piece is cut to what is left, since asking for more frames than
    // remain is an error.
    for (std::size_t at = 0; at < back.size(); at += 1024)
        ASSERT_EQ(reader.Read(back.data() + at, std::min<std::size_t>(1024, back.size() - at)), 0);
    EXPECT_TRUE(back == expected);
}

TEST_F(InterfaceWavTest, FractionalRatesAreTruncatedInTheHeader)
{
    InterfaceWavWriter writer;
    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 44100.7f}), 0);
    ASSERT_EQ(writer.Close(0), 0);
    const std::string bytes = FileBytes();
    EXPECT_EQ(bytes.substr(24, 4), U32(44100));
    // The byte rate is expected from the rate before truncation: 44100.7 * 4 gives 176402, not the
    // 176400 that the truncated rate would give.
    EXPECT_EQ(bytes.substr(28, 4), U32(static_cast<std::uint32_t>(44100.7f * 4.0f)));
}

// An empty selection is valid on both sides. A null pointer is accepted with a count of 0, while
// the failure test below expects it to be refused with a count of 4. The RIFF size is then 44 - 8
// = 36.
TEST_F(InterfaceWavTest, ZeroFrameSelectionGivesA44ByteFileThatReadsBack)
{
    InterfaceWavWriter writer;
    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), 0);
    ASSERT_EQ(writer.Write(nullptr, 0), 0);
    ASSERT_EQ(writer.Close(0), 0);
    const std::string bytes = FileBytes();
    ASSERT_EQ(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(4, 4), U32(36));
    EXPECT_EQ(bytes.substr(40, 4), U32(0));

    InterfaceWavReader reader;
    EXPECT_EQ(OpenExpecting(reader, 0), 0);
    EXPECT_EQ(reader.Read(nullptr, 0), 0);
}

// Walks one writer through its failures in order: closing before opening, a folder that doesn't
// exist, opening twice, null samples and a total that is too large. Abandon is what makes the
// writer usable again after the second Open is refused.
TEST_F(InterfaceWavTest, WriterFailures)
{
    InterfaceWavWriter writer;
    EXPECT_EQ(writer.Close(5), kStatusFinishFile) << "not open";
    EXPECT_EQ(writer.Open((folder / "missing" / "x.wav").string(), InterfaceFormat{1, 44100.0f}),
              kStatusCreateFile);
    writer.Abandon();

    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), 0);
    EXPECT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), kStatusCreateFile)
        << "a stream left open by an earlier pass";
    writer.Abandon();
    ASSERT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), 0) << "works again once closed";

    EXPECT_EQ(writer.Write(nullptr, 4), kStatusWriteSamples);
    // 2^30 frames of 4 bytes make 2^32 bytes, one more than a 32-bit field can hold. The writer
    // must still end up closed after this failure.
    EXPECT_EQ(writer.Close(std::int64_t{1} << 30), kStatusFinishFile)
        << "4 GiB of samples do not fit the 32-bit size fields";
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(FileBytes().substr(4, 4), U32(36)) << "no wrapped size is patched in";
}

#ifndef _WIN32
// On Linux, /dev/full accepts being opened but fails each write with "no space left", which gives
// a full disk without filling one.
TEST_F(InterfaceWavTest, FailingSampleWriteGives26)
{
    InterfaceWavWriter writer;
    // Host blocks are gathered: the full disk shows when they go out, at the latest at Close.
    ASSERT_EQ(writer.Open("/dev/full", InterfaceFormat{1, 44100.0f}), 0); // header is buffered
    const std::vector<float> block(1024, 0.5f);
    EXPECT_EQ(writer.Write(block.data(), block.size()), 0);
    // The 4096 bytes of the block are still in the buffer here, so the failure appears when Close
    // sends them out. It must keep the code for writing samples and not turn into the one for
    // finishing the file.
    EXPECT_EQ(writer.Close(1024), kStatusWriteSamples);
    EXPECT_FALSE(writer.IsOpen());

    ASSERT_EQ(writer.Open("/dev/full", InterfaceFormat{1, 44100.0f}), 0);
    // A block as large as the whole buffer has to go out during Write itself, so the error is
    // expected there and not at Close.
    const std::vector<float> large(kInterfaceStreamBuffer / sizeof(float), 0.5f);
    EXPECT_EQ(writer.Write(large.data(), large.size()), kStatusWriteSamples);
    writer.Abandon();
}
#endif

// One row of the reader table: the file to build, what the host expects of it, and the status that
// Open must return.
struct ReaderCase
{
    const char* name;
    WavShape shape;
    std::int64_t expectedFrames;
    float hostRate;
    int status;
};

// GoogleTest finds this function by the argument's type and uses it in failure messages; without
// it the row would be printed as raw bytes.
void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class InterfaceWavReaderCases : public InterfaceWavTest,
                                public ::testing::WithParamInterface<ReaderCase>
{
};

// Builds the file from the row and opens it. Only rows that expect success go on to compare
// samples, which also shows that skipped chunks leave the reader exactly at the first sample.
TEST_P(InterfaceWavReaderCases, ChecksTheProcessedFile)
{
    const ReaderCase& c = GetParam();
    WriteFile(c.shape.Bytes());
    InterfaceWavReader reader;
    ASSERT_EQ(reader.Open(path, InterfaceFormat{1, c.hostRate}, c.expectedFrames), c.status);
    if (c.status == 0)
    {
        std::vector<float> back(c.shape.samples.size());
        ASSERT_EQ(reader.Read(back.data(), back.size()), 0);
        EXPECT_EQ(back, c.shape.samples) << "reading starts at the first sample";
    }
}

// Starts from the default shape, so a row states only what it changes. The parameter is a plain
// function pointer, so the lambdas passed in can't capture anything.
WavShape Shaped(void (*change)(WavShape&))
{
    WavShape shape;
    change(shape);
    return shape;
}

// The rows mark the borders of what is accepted. The format chunk may come tenth but not eleventh.
// A data size of 43 counts as 43 / 4 = 10 frames. Format tag 1 passes, so the tag doesn't decide.
// In the last row 0xfffffffc / 4 equals the expected 0x3fffffff frames, so only the real length of
// the file can reveal the mismatch.
INSTANTIATE_TEST_SUITE_P(
    Reader, InterfaceWavReaderCases,
    ::testing::Values(
        ReaderCase{"Plain", WavShape{}, 10, 44100.0f, 0},
        ReaderCase{"ListChunkBeforeData", Shaped([](WavShape& s) { s.foreignBeforeData = 1; }), 10,
                   44100.0f, 0},
        ReaderCase{"FormatChunkOf18Bytes", Shaped([](WavShape& s) { s.formatExtra = 2; }), 10,
                   44100.0f, 0},
        ReaderCase{"LowerCaseRiffWave",
                   Shaped(
                       [](WavShape& s)
                       {
                           // Ids are accepted wholly in lower case or wholly in upper case; the
                           // "Riff" row below shows that a mixture is refused.
                           s.riff = "riff";
                           s.wave = "wave";
                       }),
                   10, 44100.0f, 0},
        ReaderCase{"UpperCaseFmtData",
                   Shaped(
                       [](WavShape& s)
                       {
                           s.fmt = "FMT ";
                           s.data = "DATA";
                       }),
                   10, 44100.0f, 0},
        ReaderCase{"MixedCaseRiff", Shaped([](WavShape& s) { s.riff = "Riff"; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"OtherForm", Shaped([](WavShape& s) { s.wave = "AVI "; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"SixteenBit", Shaped([](WavShape& s) { s.bits = 16; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"TwoChannels", Shaped([](WavShape& s) { s.channels = 2; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"ZeroChannels", Shaped([](WavShape& s) { s.channels = 0; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"OtherRate", Shaped([](WavShape& s) { s.rate = 48000; }), 10, 44100.0f,
                   kStatusWrongFormat},
        ReaderCase{"OneFrameShort", Shaped([](WavShape& s) { s.samples = Ramp(9); }), 10, 44100.0f,
                   kStatusFrameMismatch},
        ReaderCase{"OneFrameLong", Shaped([](WavShape& s) { s.samples = Ramp(11); }), 10, 44100.0f,
                   kStatusFrameMismatch},
        ReaderCase{"NineForeignChunksBeforeFormat",
                   Shaped([](WavShape& s) { s.foreignBeforeFormat = 9; }), 10, 44100.0f, 0},
        ReaderCase{"TenForeignChunksBeforeFormat",
                   Shaped([](WavShape& s) { s.foreignBeforeFormat = 10; }), 10, 44100.0f,
                   kStatusNoFormatChunk},
        ReaderCase{"EightForeignChunksBeforeData",
                   Shaped([](WavShape& s) { s.foreignBeforeData = 8; }), 10, 44100.0f, 0},
        ReaderCase{"NinthChunkAfterEightIsTakenAsData",
                   Shaped(
                       [](WavShape& s)
                       {
                           // After eight skipped chunks the ninth is taken as data whatever its
                           // id. Here it holds the 40 sample bytes, so 10 frames match. In the
                           // next row the ninth is a 6-byte foreign chunk, 6 / 4 = 1 frame, so the
                           // count is wrong.
                           s.foreignBeforeData = 8;
                           s.data = "junk";
                       }),
                   10, 44100.0f, 0},
        ReaderCase{"NineForeignChunksBeforeDataMakeTheNinthTheData",
                   Shaped([](WavShape& s) { s.foreignBeforeData = 9; }), 10, 44100.0f,
                   kStatusFrameMismatch},
        ReaderCase{"FormatTagOne", Shaped([](WavShape& s) { s.tag = 1; }), 10, 44100.0f, 0},
        ReaderCase{"FortyEightKilohertzHost", Shaped([](WavShape& s) { s.rate = 48000; }), 10,
                   48000.0f, 0},
        ReaderCase{"ZeroFrames", Shaped([](WavShape& s) { s.samples.clear(); }), 0, 44100.0f, 0},
        ReaderCase{"OddDataSizeRoundsDown", Shaped([](WavShape& s) { s.dataBytesOverride = 43; }),
                   10, 44100.0f, 0},
        ReaderCase{"DataChunkLongerThanTheFile",
                   Shaped(
                       [](WavShape& s)
                       {
                           // The header claims 40 bytes, which is the expected 10 frames, but only
                           // 36 follow. The claimed size alone would pass, so the check has to
                           // compare it with the bytes present.
                           s.samples = Ramp(9);
                           s.dataBytesOverride = 10 * 4;
                       }),
                   10, 44100.0f, kStatusFrameMismatch},
        ReaderCase{"DataChunkOfFourGigabytesInASmallFile",
                   Shaped([](WavShape& s) { s.dataBytesOverride = 0xfffffffcu; }), 0x3fffffff,
                   44100.0f, kStatusFrameMismatch}),
    [](const ::testing::TestParamInfo<ReaderCase>& param)
    { return std::string(param.param.name); });

// A header cut off at each read gives that read's own code.
TEST_F(InterfaceWavTest, EachFailingReadHasItsOwnCode)
{
    // One foreign chunk on each side of the format chunk makes the reader run its two search
    // loops, whose reads have codes of their own.
    WavShape withForeign;
    withForeign.foreignBeforeFormat = 1;
    withForeign.foreignBeforeData = 1;
    const std::string full = withForeign.Bytes();
    // Offsets: 0 RIFF, 4 size, 8 WAVE, 12 junk id, 16 junk size, 20 'j', 21 fmt id,
    // 25 fmt size, 29 tag, 31 channels, 33 rate, 37 byte rate + alignment, 43 bits,
    // 45 LIST id, 49 LIST size, 53 body, 59 data id, 63 data size, 67 samples.
    ASSERT_EQ(full.substr(59, 4), "data");
    // Each length is the number of bytes kept, so the read that starts at or spans that offset is
    // the first to fail. Cuts at 37 and 42 share a code because byte rate and alignment are read
    // together. Cuts at 20 and 53 lose only a foreign body, and this shows at the read of the next
    // id.
    const struct
    {
        std::size_t length;
        int status;
    } cuts[] = {{0, kStatusReadRiffId},          {3, kStatusReadRiffId},
                {4, kStatusReadRiffSize},        {8, kStatusReadFormId},
                {12, kStatusReadFirstChunkId},   {16, kStatusReadFmtSearchSize},
                {20, kStatusReadFmtSearchId},    {24, kStatusReadFmtSearchId},
                {25, kStatusReadFmtSize},        {29, kStatusReadFormatTag},
                {31, kStatusReadChannelCount},   {33, kStatusReadSampleRate},
                {37, kStatusReadByteRate},       {42, kStatusReadByteRate},
                {43, kStatusReadBitsPerSample},  {45, kStatusReadChunkIdAfterFmt},
                {49, kStatusReadDataSearchSize}, {53, kStatusReadDataSearchId},
                {59, kStatusReadDataSearchId},   {63, kStatusReadDataSize},
                {66, kStatusReadDataSize}};
    for (const auto& cut : cuts)
    {
        WriteFile(full.substr(0, cut.length));
        // A new reader for each cut, so no state from the failed Open before it can affect the
        // result.
        InterfaceWavReader reader;
        EXPECT_EQ(OpenExpecting(reader, 10), cut.status) << "file cut at " << cut.length;
    }
}

// A missing file and a reader that is still open give the same code as a failed first read. Close
// makes the reader usable again in both cases.
TEST_F(InterfaceWavTest, MissingFileOrReaderLeftOpenFailsAtTheFirstRead)
{
    InterfaceWavReader reader;
    EXPECT_EQ(OpenExpecting(reader, 10), kStatusReadRiffId) << "no file";
    reader.Close();

    WriteFile(WavShape{}.Bytes());
    ASSERT_EQ(OpenExpecting(reader, 10), 0);
    EXPECT_EQ(OpenExpecting(reader, 10), kStatusReadRiffId) << "still open from an earlier pass";
    reader.Close();
    EXPECT_EQ(OpenExpecting(reader, 10), 0);
}

TEST_F(InterfaceWavTest, ChunkSizesReachingPastTheEndFailCleanly)
{
    // A foreign chunk that claims 4 GiB before the format chunk, and one before the data.
    std::string bytes = std::string("RIFF") + U32(0) + "WAVE" + "junk" + U32(0xfffffff0u);
    WriteFile(bytes);
    InterfaceWavReader reader;
    // The RIFF size of 0 is passed over and the search goes on. Skipping the claimed body leads
    // past the end, so the next id can't be read.
    EXPECT_EQ(OpenExpecting(reader, 0), kStatusReadFmtSearchId);
    reader.Close();

    WavShape shape;
    shape.samples.clear();
    std::string withHugeList = shape.Bytes();
    // Offset 36 is where the data id starts in the 44-byte file, so the new chunk lands just
    // before it. Taken as a signed 32-bit number its size would be -1 and the search would step
    // backwards; the expected status requires a real step past the end.
    withHugeList.insert(44 - 8, std::string("LIST") + U32(0xffffffffu));
    WriteFile(withHugeList);
    EXPECT_EQ(OpenExpecting(reader, 0), kStatusReadDataSearchId);
}

TEST(InterfaceWavHeader, ReadsFromAnyStream)
{
    std::istringstream in(WavShape{}.Bytes());
    EXPECT_EQ(ReadInterfaceHeader(in, InterfaceFormat{1, 44100.0f}, 10), 0);
    // The header check must leave the stream at the first sample, since reading goes on from
    // there.
    EXPECT_EQ(in.tellg(), std::streampos(44));

    std::string cut = WavShape{}.Bytes();
    // Leaves 83 bytes: the data size still says 40, but only 39 sample bytes follow.
    cut.pop_back();
    std::istringstream shortIn(cut);
    EXPECT_EQ(ReadInterfaceHeader(shortIn, InterfaceFormat{1, 44100.0f}, 10), kStatusFrameMismatch)
        << "one byte of the last frame missing";
}

// Links at the file's path or in place of its folder: neither side follows them, and what
// they point to stays as it was.
class InterfaceWavLinkTest : public InterfaceWavTest
{
protected:
    // The base version must run first, because it empties and creates the folder that the target
    // is placed in.
    void SetUp() override
    {
        InterfaceWavTest::SetUp();
        outside = folder / "outside";
        fs::create_directories(outside);
        target = outside / "precious.wav";
        targetBytes = WavShape{}.Bytes();
        // The target is a valid file of 10 frames, so a refusal can't be blamed on its contents.
        // The temporary stream closes at the end of this statement, which puts the bytes in the
        // file.
        std::ofstream(target, std::ios::binary) << targetBytes;
    }

    // Plants a symbolic link at `link` to `to`; false where the system gives none (Windows
    // without the privilege to make links).
    static bool Link(const fs::path& to, const fs::path& link, bool folderLink = false)
    {
        // With an error code the calls don't throw, so a system without links leads to a skipped
        // test and not a failed one.
        std::error_code error;
        if (folderLink)
            fs::create_directory_symlink(to, link, error);
        else
            fs::create_symlink(to, link, error);
        return !error;
    }

    // Reads the target by its own path and not through the link, so it shows what really happened
    // to that file.
    std::string TargetBytes() const
    {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path outside;
    fs::path target;
    std::string targetBytes;
};

TEST_F(InterfaceWavLinkTest, ALinkAtTheFilesPathIsRefusedBothWays)
{
    if (!Link(target, path))
        GTEST_SKIP() << "no symbolic links here";
    InterfaceWavWriter writer;
    EXPECT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), kStatusCreateFile);
    EXPECT_FALSE(writer.IsOpen());
    InterfaceWavReader reader;
    EXPECT_EQ(OpenExpecting(reader, 10), kStatusReadRiffId) << "the target is a valid file";
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(TargetBytes(), targetBytes);
    // The link itself must survive too: refusing is expected, not deleting it and putting a new
    // file in its place.
    EXPECT_TRUE(fs::is_symlink(path));

    // A dangling link is not followed to create its target either.
    fs::remove(target);
    EXPECT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), kStatusCreateFile);
    EXPECT_FALSE(fs::exists(target));
}

TEST_F(InterfaceWavLinkTest, AFolderThatIsALinkIsRefusedBothWays)
{
    const fs::path linkedFolder = folder / "Calvento DX";
    if (!Link(outside, linkedFolder, true))
        GTEST_SKIP() << "no symbolic links here";
    const std::string throughLink = (linkedFolder / "precious.wav").string();
    InterfaceWavWriter writer;
    EXPECT_EQ(writer.Open(throughLink, InterfaceFormat{1, 44100.0f}), kStatusCreateFile);
    // A name that doesn't exist yet tests creation through the linked folder; the check on
    // "new.wav" below confirms that nothing appeared behind the link.
    EXPECT_EQ(writer.Open((linkedFolder / "new.wav").string(), InterfaceFormat{1, 44100.0f}),
              kStatusCreateFile);
    InterfaceWavReader reader;
    EXPECT_EQ(reader.Open(throughLink, InterfaceFormat{1, 44100.0f}, 10), kStatusReadRiffId);
    EXPECT_EQ(TargetBytes(), targetBytes);
    EXPECT_FALSE(fs::exists(outside / "new.wav"));

    // The same folder named without the link works.
    EXPECT_EQ(writer.Open((outside / "new.wav").string(), InterfaceFormat{1, 44100.0f}), 0);
    writer.Abandon();
}

TEST_F(InterfaceWavLinkTest, AFileWithASecondNameIsRefusedBothWays)
{
    std::error_code error;
    // Both names now belong to one ordinary file, so a test for symbolic links finds nothing.
    // Opening this path with truncation would empty the target as well.
    fs::create_hard_link(target, path, error);
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();
    InterfaceWavWriter writer;
    EXPECT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), kStatusCreateFile);
    InterfaceWavReader reader;
    EXPECT_EQ(OpenExpecting(reader, 10), kStatusReadRiffId);
    EXPECT_EQ(TargetBytes(), targetBytes);
}

#ifndef _WIN32
// A plain open of a fifo waits until the other end is opened. Nothing opens it here, so a waiting
// Open would hang this test rather than return a status.
TEST_F(InterfaceWavLinkTest, AFifoAtThePathIsRefusedWithoutWaiting)
{
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    InterfaceWavWriter writer;
    EXPECT_EQ(writer.Open(path, InterfaceFormat{1, 44100.0f}), kStatusCreateFile);
    InterfaceWavReader reader;
    EXPECT_EQ(OpenExpecting(reader, 10), kStatusReadRiffId);
}
#endif
