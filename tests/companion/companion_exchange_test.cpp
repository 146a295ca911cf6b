/*
 * Exercises the in-place processing of a WAV exchange file in a real temporary folder tree, the
 * text requests that start it, and the check that decides which paths qualify. Byte-level helpers
 * build both the input files and the expected output, so a result can be compared as whole bytes.
 * The fixture gives each test its own profile folder; a test writes a file there, sends a request
 * through process, ProcessExchangeFile or CompanionService, and looks at what is left on disk.
 * Expected samples come from running ProcessSamples on a copy of the input.
 */
#include "companion/CompanionAnswer.h"
#include "companion/CompanionDsp.h"
#include "companion/CompanionExchange.h"
#include "companion/CompanionService.h"
#include "companion/CompanionTools.h"
#include "companion/ExchangePath.h"
#include "platform/folders/IndexClaim.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace calvento::companion
{
namespace
{

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// Low byte first whatever the host's byte order, as WAV fields are laid out: 0x0102 is appended as
// 02 01.
void put16(Bytes& bytes, std::uint16_t value)
{
    bytes.push_back(static_cast<unsigned char>(value & 0xFF));
    bytes.push_back(static_cast<unsigned char>(value >> 8));
}

// Shifts by 0, 8, 16 and 24 give little-endian order: 44100 (0xAC44) is appended as 44 AC 00 00.
void put32(Bytes& bytes, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
}

// Takes exactly four characters and no terminator, so id must have at least four; this is why "fmt
// " is spelled with its trailing space.
void putId(Bytes& bytes, const char* id)
{
    bytes.insert(bytes.end(), id, id + 4);
}

// Reads back what put32 writes. Each byte is widened before its shift, so a top byte of 0x80 or
// more cannot run into the sign bit of an int. There is no bounds check: callers first assert the
// size of the vector.
std::uint32_t get32(const Bytes& bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// Copies the floats as they lie in memory, so the result matches the WAV layout on a little-endian
// host with 4-byte floats.
void putSamples(Bytes& bytes, const std::vector<float>& samples)
{
    const std::size_t at = bytes.size();
    bytes.resize(at + samples.size() * 4);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!samples.empty())
        std::memcpy(bytes.data() + at, samples.data(), samples.size() * 4);
}

// A WAV file in the form a plug-in writes: the plain 44-byte header, then the samples.
Bytes plainWav(std::uint32_t rate, const std::vector<float>& samples, std::uint16_t tag = 3,
               std::uint16_t channels = 1, std::uint16_t bits = 32)
{
    Bytes bytes;
    // Four bytes per sample whatever bits says. The variants with another tag, channel count or
    // bit depth therefore change header fields alone, over the same float bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    putId(bytes, "RIFF");
    // The RIFF size counts what follows its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8
    // for the data chunk's header make 36. Four samples give 36 + 16 = 52 in a 60-byte file.
    put32(bytes, 36 + dataBytes);
    putId(bytes, "WAVE");
    putId(bytes, "fmt ");
    // Length of the format body that follows: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    put32(bytes, 16);
    // In WAV, tag 3 means IEEE float and tag 1 integer PCM.
    put16(bytes, tag);
    put16(bytes, channels);
    put32(bytes, rate);
    // Bytes per second: 44100 * 1 * 32 / 8 = 176400. Multiplying first keeps the division exact.
    put32(bytes, rate * channels * bits / 8);
    put16(bytes, static_cast<std::uint16_t>(channels * bits / 8));
    put16(bytes, bits);
    putId(bytes, "data");
    put32(bytes, dataBytes);
    putSamples(bytes, samples);
    return bytes;
}

// Inverse of putSamples from offset to the end: a 60-byte file read at 44 gives four floats. The
// offset must not exceed the size, or the unsigned subtraction wraps; one to three leftover bytes
// are dropped by the division.
std::vector<float> samplesOf(const Bytes& bytes, std::size_t offset)
{
    std::vector<float> samples((bytes.size() - offset) / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data() + offset, samples.size() * 4);
    return samples;
}

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT returns from this helper alone, which has to be void for that; the calling
    // test records the failure and runs on.
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened comes back as an empty vector, so a comparison with expected bytes
// fails instead of throwing.
Bytes readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Turns the first tool off and the second on. Callers pass half the file's sample rate as
// rangeHigh, 22050 for 44100 Hz and 24000 for 48000 Hz, so the range reaches the top of the band.
ProcessSettings gainSettings(long rangeHigh, int preset = 1)
{
    ProcessSettings settings;
    settings.toolsOn = {false, true};
    settings.presets = {0, preset}; // Gain: -6 dB
    settings.rangeLow = 0;
    settings.rangeHigh = rangeHigh;
    return settings;
}

// Lays out root/profile/Calvento DX for each test. The root is outside the profile, so tests put
// there the files and folders that a request must not reach, and one removal of the root clears
// everything.
class ExchangeFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random number keeps parallel runs of one test apart; the test name tells which test
        // a leftover folder belongs to.
        std::random_device random;
        mRoot = fs::temp_directory_path() /
                ("calvento-companion-" + std::to_string(random()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mProfile = mRoot / "profile";
        mFolder = mProfile / "Calvento DX";
        fs::create_directories(mFolder);
    }

    void TearDown() override
    {
        // With the error_code overload a failed removal does not throw out of TearDown. remove_all
        // deletes symbolic links themselves and does not follow them, so the link tests need no
        // clean-up of their own.
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // Sends the request against mProfile, the parent of the exchange folder, with the last
    // parameters of ProcessExchangeFile at their defaults. Tests that need another profile or
    // those parameters call it directly.
    ExchangeOutcome process(const fs::path& input, const ProcessSettings& settings,
                            FileFault fault = FileFault::None)
    {
        ProcessRequest request;
        request.settings = settings;
        request.input = input.string();
        return ProcessExchangeFile(request, mProfile.string(), fault);
    }

    fs::path mRoot;
    fs::path mProfile;
    fs::path mFolder;
};

TEST_F(ExchangeFolder, ProcessesThePlugInsFileInPlace)
{
    const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.125f};
    const fs::path file = mFolder / "Calvento_interface_0.wav";
    writeFile(file, plainWav(44100, input));

    const ExchangeOutcome outcome = process(file, gainSettings(22050));
    ASSERT_TRUE(outcome.done) << outcome.reason;
    EXPECT_EQ(outcome.frames, input.size());

    std::vector<float> expected = input;
    // Works in place on the copy and returns something empty on success. The same settings go to
    // both calls, so the file must hold exactly these floats.
    ASSERT_TRUE(ProcessSamples(expected, 44100.0, gainSettings(22050)).empty());
    const Bytes written = readFile(file);
    const Bytes header = plainWav(44100, input);
    ASSERT_EQ(written.size(), header.size());
    // Rate, format and length do not change, so all 44 header bytes must come back as they were.
    EXPECT_TRUE(std::equal(header.begin(), header.begin() + 44, written.begin()));
    EXPECT_EQ(samplesOf(written, 44), expected);
    // Ties the gain to a number: 0.5 * 10^(-0.3) is about 0.2506. Without this, a wrong gain would
    // pass, since the expected and the written samples come from the same processing.
    EXPECT_FLOAT_EQ(expected[0], static_cast<float>(0.5 * std::pow(10.0, -6.0 / 20.0)));
}

// A job whose client went away (its claim's lock gone while the index is in flight) is given
// up: the file is not processed, only touched, so the plug-in sees it settled. A client that
// holds its claim, or keeps none, is served.
TEST_F(ExchangeFolder, AJobWhoseClientWentAwayIsGivenUpAndTheFileTouched)
{
    const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.125f};
    const fs::path file = mFolder / "Calvento_interface_0.wav";
    ProcessRequest request;
    request.settings = gainSettings(22050);
    request.input = file.string();

    // Claimed while the folder is still empty. Index 0 must come back, because the file name above
    // is built with 0 and the claim has to belong to that very file.
    IndexClaim claim;
    ASSERT_TRUE(claim.Claim(mFolder.string(), "Calvento_interface_", ".wav"));
    ASSERT_EQ(claim.Index(), 0);
    writeFile(file, plainWav(44100, input));
    ASSERT_TRUE(claim.MarkInFlight());
    // Control case: the same call with the lock still held is served, so the later refusal can be
    // put down to Release.
    EXPECT_TRUE(ProcessExchangeFile(request, mProfile.string(), FileFault::None, 0, true).done);

    // The call above has processed the file. It needs its original bytes again for the comparison
    // that shows the refused job left them alone.
    writeFile(file, plainWav(44100, input));
    // Set back an hour so the touch shows whatever the time resolution of the file system;
    // straight after a write, old and new times could be equal.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(file, longAgo);
    claim.Release(); // as a killed or interrupted render: the mark stays, the lock goes
    const ExchangeOutcome gone =
        ProcessExchangeFile(request, mProfile.string(), FileFault::None, 0, true);
    EXPECT_FALSE(gone.done);
    EXPECT_NE(gone.reason.find("the client went away"), std::string::npos) << gone.reason;
    EXPECT_EQ(readFile(file), plainWav(44100, input));
    EXPECT_GT(fs::last_write_time(file), longAgo);

    // With the mark gone as well, nothing ties the file to a client, and the request that was just
    // refused goes through.
    fs::remove(mFolder / "Calvento_interface_0.pending");
    EXPECT_TRUE(ProcessExchangeFile(request, mProfile.string(), FileFault::None, 0, true).done)
        << "a client that keeps no claim is served";
}

TEST_F(ExchangeFolder, ReadsOtherChunkFormsAndWritesThePlainHeaderBack)
{
    // Departs from the plain form in several ways at once: lower-case and upper-case ids, a LIST
    // chunk before the format, an 18-byte format body and a fact chunk before the data.
    const std::vector<float> input = {0.25f, -0.5f, 0.75f};
    Bytes bytes;
    putId(bytes, "riff");
    put32(bytes, 0); // not read
    putId(bytes, "wave");
    putId(bytes, "LIST");
    // An even length, so no pad byte is due; RIFF pads chunks of odd length.
    put32(bytes, 6);
    bytes.insert(bytes.end(), 6, 'x');
    putId(bytes, "FMT ");
    put32(bytes, 18);
    put16(bytes, 3);
    put16(bytes, 1);
    put32(bytes, 48000);
    put32(bytes, 192000);
    put16(bytes, 4);
    put16(bytes, 32);
    // The extension size, zero here, brings the 16-byte format body to the 18 declared above.
    put16(bytes, 0);
    putId(bytes, "fact");
    put32(bytes, 4);
    put32(bytes, 3);
    putId(bytes, "DATA");
    put32(bytes, 12);
    putSamples(bytes, input);
    const fs::path file = mFolder / "Calvento_interface_7.wav";

    // With a tool on, and with none (the samples stay, the header still becomes plain).
    ProcessSettings allOff = gainSettings(24000);
    allOff.toolsOn = {false, false};
    for (const ProcessSettings& settings : {gainSettings(24000), allOff})
    {
        // Written anew in each pass, because the first pass leaves the plain header behind and the
        // second would no longer meet the unusual chunks.
        writeFile(file, bytes);
        const ExchangeOutcome outcome = process(file, settings);
        ASSERT_TRUE(outcome.done) << outcome.reason;
        EXPECT_EQ(outcome.frames, 3u);
        std::vector<float> expected = input;
        ProcessSamples(expected, 48000.0, settings);
        // Comparing the whole file shows that the LIST and fact chunks are gone and that the sizes
        // were computed afresh, besides checking the samples.
        EXPECT_EQ(readFile(file), plainWav(48000, expected));
    }
}

// Zero frames counts as done, not as a refusal: the 44-byte header stays, with a data size of 0
// and a RIFF size of 36.
TEST_F(ExchangeFolder, AnEmptySelectionStaysAnEmptyFile)
{
    const fs::path file = mFolder / "Calvento_interface_0.wav";
    writeFile(file, plainWav(44100, {}));
    const ExchangeOutcome outcome = process(file, gainSettings(22050));
    ASSERT_TRUE(outcome.done) << outcome.reason;
    EXPECT_EQ(outcome.frames, 0u);
    EXPECT_EQ(readFile(file), plainWav(44100, {}));
}

// Both faults still report done; just the file differs. Three input frames make 12 data bytes.
TEST_F(ExchangeFolder, FileFaultsWriteAWrongHeaderOrOneFrameShort)
{
    const std::vector<float> input = {0.5f, 0.5f, 0.5f};
    const fs::path file = mFolder / "Calvento_interface_0.wav";

    writeFile(file, plainWav(44100, input));
    ASSERT_TRUE(process(file, gainSettings(22050), FileFault::OneFrameShort).done);
    Bytes written = readFile(file);
    ASSERT_EQ(written.size(), 44u + 8u);
    // The sizes follow the shortened data, 8 bytes for two frames, so the file is consistent in
    // itself and the missing frame shows only against the input's length.
    EXPECT_EQ(get32(written, 4), 36u + 8u);
    EXPECT_EQ(get32(written, 40), 8u);

    writeFile(file, plainWav(44100, input));
    ASSERT_TRUE(process(file, gainSettings(22050), FileFault::WrongHeader).done);
    written = readFile(file);
    ASSERT_EQ(written.size(), 44u + 12u);
    // Offsets 22 and 32 are the low bytes of 16-bit fields, enough for such small values. Two
    // channels of 32 bits give a block of 8 bytes, while the data size stays at the 12 bytes of
    // the mono input.
    EXPECT_EQ(written[22], 2); // channels
    EXPECT_EQ(written[32], 8); // block alignment
    EXPECT_EQ(get32(written, 40), 12u);
}

TEST_F(ExchangeFolder, RefusesAndLeavesTheFileAlone)
{
    const std::vector<float> input = {0.5f, -0.5f};
    const Bytes good = plainWav(44100, input);
    const fs::path name = "Calvento_interface_0.wav";

    // The file written and the path requested are separate because some rows name the same file by
    // another spelling, which must be refused although the file itself is good.
    struct Case
    {
        const char* what;
        fs::path file; // the file written
        Bytes bytes;
        fs::path input; // the path in the request
        ProcessSettings settings;
    };
    Bytes pastEnd = good;
    // Changes the low byte of the data size from 8 to 100, so the header promises 92 bytes more
    // than the file has.
    pastEnd[40] = 100;
    Bytes notRiff = good;
    std::memcpy(notRiff.data(), "RIFX", 4);
    // Ids all in capitals or all in small letters are read, as another test shows; a mixture is
    // not.
    Bytes mixedCase = good;
    std::memcpy(mixedCase.data(), "Riff", 4);

    // The right folder name under the wrong parent, so matching the last folder's name alone would
    // not be enough.
    const fs::path other = mRoot / "other" / "Calvento DX";
    fs::create_directories(other);
    fs::create_directories(mFolder / "sub");
    // The first six rows differ in the path, the next seven in the file's content and the last in
    // the settings. The rest of each request is kept good, so a new row should likewise vary just
    // what its label names.
    const std::vector<Case> cases = {
        {"another folder", other / name, good, other / name, gainSettings(22050)},
        {"a .. part", mFolder / name, good, mFolder / ".." / "Calvento DX" / name,
         gainSettings(22050)},
        {"a . part", mFolder / name, good, mFolder / "." / name, gainSettings(22050)},
        {"a sub-folder", mFolder / "sub" / name, good, mFolder / "sub" / name, gainSettings(22050)},
        {"another name", mFolder / "notes.wav", good, mFolder / "notes.wav", gainSettings(22050)},
        {"a relative path", mFolder / name, good, name, gainSettings(22050)},
        {"16-bit samples", mFolder / name, plainWav(44100, input, 1, 1, 16), mFolder / name,
         gainSettings(22050)},
        {"32-bit integer samples", mFolder / name, plainWav(44100, input, 1), mFolder / name,
         gainSettings(22050)},
        {"two channels", mFolder / name, plainWav(44100, input, 3, 2), mFolder / name,
         gainSettings(22050)},
        {"data past the end", mFolder / name, pastEnd, mFolder / name, gainSettings(22050)},
        {"not RIFF", mFolder / name, notRiff, mFolder / name, gainSettings(22050)},
        {"mixed-case RIFF", mFolder / name, mixedCase, mFolder / name, gainSettings(22050)},
        {"too short", mFolder / name, Bytes(good.begin(), good.begin() + 20), mFolder / name,
         gainSettings(22050)},
        {"an unknown preset", mFolder / name, good, mFolder / name, gainSettings(22050, 50)},
    };
    for (const Case& c : cases)
    {
        writeFile(c.file, c.bytes);
        const ExchangeOutcome outcome = process(c.input, c.settings);
        EXPECT_FALSE(outcome.done) << c.what;
        EXPECT_FALSE(outcome.reason.empty()) << c.what;
        EXPECT_EQ(readFile(c.file), c.bytes) << c.what;
        // Gives the next row a fresh start and, after the last row, leaves the name free for the
        // missing-file check below.
        fs::remove(c.file);
    }

    const ExchangeOutcome missing = process(mFolder / name, gainSettings(22050));
    EXPECT_FALSE(missing.done);
    EXPECT_EQ(missing.reason, "the input file does not exist");

    // A directory under a valid exchange name gets past the path check, so the refusal has to come
    // from the kind of entry.
    fs::create_directory(mFolder / "Calvento_interface_1.wav");
    const ExchangeOutcome folder =
        process(mFolder / "Calvento_interface_1.wav", gainSettings(22050));
    EXPECT_FALSE(folder.done);
    EXPECT_EQ(folder.reason, "the input is not a regular file");
}

TEST_F(ExchangeFolder, RefusesAFileLongerThanItProcesses)
{
    // A sparse file: the header claims one frame more than the limit.
    const fs::path file = mFolder / "Calvento_interface_0.wav";
    Bytes header = plainWav(44100, {});
    // The header field holds 32 bits, so this test makes sense only while (limit + 1) * 4 stays
    // below 4 GiB.
    const std::uint64_t dataBytes = (kMaxExchangeFrames + 1) * 4;
    for (int i = 0; i < 4; ++i)
        header[40 + static_cast<std::size_t>(i)] =
            static_cast<unsigned char>((dataBytes >> (8 * i)) & 0xFF);
    writeFile(file, header);
    // Grows the file to the length its header claims; otherwise it could be refused for data past
    // the end instead of for its length. This must follow writeFile, which truncates.
    fs::resize_file(file, 44 + dataBytes);
    const ExchangeOutcome outcome = process(file, gainSettings(22050));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.reason, "the input file is too long");
    // Checks the size alone, since reading the content back would load the whole oversized file
    // into memory.
    EXPECT_EQ(fs::file_size(file), 44 + dataBytes);
}

#ifndef _WIN32
TEST_F(ExchangeFolder, RefusesLinksAndSpecialFiles)
{
    const Bytes good = plainWav(44100, {0.5f});
    const fs::path outside = mRoot / "outside.wav";
    writeFile(outside, good);

    const fs::path link = mFolder / "Calvento_interface_2.wav";
    // Following the link would find a good regular file, so the refusal depends on looking at the
    // link itself.
    fs::create_symlink(outside, link);
    ExchangeOutcome outcome = process(link, gainSettings(22050));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.reason, "the input is not a regular file");
    EXPECT_EQ(readFile(outside), good);

    const fs::path fifo = mFolder / "Calvento_interface_3.wav";
    // Opening a FIFO for reading normally blocks until a writer appears, so code that opened it
    // before looking at its kind would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    outcome = process(fifo, gainSettings(22050));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.reason, "the input is not a regular file");

    // A "Calvento DX" that is a link to another folder.
    const fs::path elsewhere = mRoot / "elsewhere";
    fs::create_directories(elsewhere);
    writeFile(elsewhere / "Calvento_interface_0.wav", good);
    // A second profile keeps the fixture's real folder out of this. It also means calling
    // ProcessExchangeFile directly, as process passes mProfile.
    const fs::path linkedProfile = mRoot / "linked";
    fs::create_directories(linkedProfile);
    fs::create_directory_symlink(elsewhere, linkedProfile / "Calvento DX");
    ProcessRequest request;
    request.settings = gainSettings(22050);
    request.input = (linkedProfile / "Calvento DX" / "Calvento_interface_0.wav").string();
    outcome = ProcessExchangeFile(request, linkedProfile.string(), FileFault::None);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.reason, "the Calvento DX folder is missing or is a link");
    EXPECT_EQ(readFile(elsewhere / "Calvento_interface_0.wav"), good);
}
#endif

// A hard link is a regular file in its own right, so the checks for links and special files do not
// catch it. Writing through it in place would change the outside file, as both names share the
// same data.
TEST_F(ExchangeFolder, RefusesAHardLinkToAFileOutsideTheFolder)
{
    const Bytes good = plainWav(44100, {0.5f, -0.25f});
    const fs::path outside = mRoot / "outside.wav";
    writeFile(outside, good);
    const fs::path link = mFolder / "Calvento_interface_4.wav";
    std::error_code error;
    fs::create_hard_link(outside, link, error);
    // File systems without hard links skip the test, as there is nothing to check on them.
    if (error)
        GTEST_SKIP() << "no hard links here: " << error.message();

    const ExchangeOutcome outcome = process(link, gainSettings(22050));
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(outcome.reason, "the input file has more than one name (a hard link)");
    EXPECT_EQ(readFile(outside), good);
}

#ifndef _WIN32
TEST_F(ExchangeFolder, AFolderSwappedForALinkWhileRequestsArriveLeavesTheOutsideAlone)
{
    // One thread swaps "Calvento DX" for a link to another folder and back, as fast as it
    // can, while requests are processed: bounded by a count and by two seconds.
    constexpr int kRounds = 20000;
    constexpr auto kLimit = std::chrono::seconds(2);
    const Bytes good = plainWav(44100, {0.5f, -0.25f, 0.125f});
    const fs::path elsewhere = mRoot / "elsewhere";
    fs::create_directories(elsewhere);
    const fs::path target = elsewhere / "Calvento_interface_0.wav";
    writeFile(target, good);
    writeFile(mFolder / "Calvento_interface_0.wav", good);
    // A sibling of the exchange folder, so both renames stay within one directory and one file
    // system.
    const fs::path aside = mProfile / "Calvento DX aside";

    // One deadline, fixed before the thread starts and read by both loops.
    const auto until = std::chrono::steady_clock::now() + kLimit;
    std::atomic<bool> requestsDone{false};
    std::atomic<int> swaps{0};
    std::thread swapper(
        [&]
        {
            // Each round moves the folder aside, puts a link in its place, removes the link and
            // moves the folder back. If the first rename fails, the real folder is still in place
            // and the loop can stop at once.
            while (!requestsDone.load() && swaps.load() < kRounds &&
                   std::chrono::steady_clock::now() < until)
            {
                if (::rename(mFolder.c_str(), aside.c_str()) != 0)
                    break;
                const bool linked = ::symlink(elsewhere.c_str(), mFolder.c_str()) == 0;
                if (linked)
                    ::unlink(mFolder.c_str());
                // The move back is tried even when the link could not be made, so that the loop
                // does not end with the folder aside. The link has to be gone by now, because a
                // directory cannot be renamed over it.
                if (::rename(aside.c_str(), mFolder.c_str()) != 0 || !linked)
                    break;
                swaps.fetch_add(1);
            }
        });
    int requests = 0;
    int processed = 0;
    while (requests < kRounds && std::chrono::steady_clock::now() < until)
    {
        ++requests;
        // A request may be done or refused depending on the moment it arrives; both are accepted,
        // and the count serves the failure message alone.
        if (process(mFolder / "Calvento_interface_0.wav", gainSettings(22050)).done)
            ++processed;
    }
    // Stop and join come before the checks because the thread uses these locals by reference and
    // may still have the folder moved aside. Nothing between its start and the join may return
    // early: destroying a joinable thread ends the program.
    requestsDone.store(true);
    swapper.join();

    // Without a completed swap the checks below would pass and prove nothing.
    EXPECT_GT(swaps.load(), 0);
    // symlink_status does not follow links, so a link left in the folder's place fails here.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(mFolder)));
    EXPECT_EQ(readFile(target), good) << processed << " of " << requests << " processed";
    // The target must also be the sole entry, which rules out a stray file created through the
    // link under another name.
    EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(elsewhere), fs::directory_iterator()),
              std::vector<fs::path>{target});
}
#endif

// Doubles each backslash for the quoted input field of a request: C:\a becomes C:\\a. Other
// characters pass unchanged, quotes included, so the path must not contain one.
std::string escaped(const std::string& path)
{
    std::string text;
    for (char c : path)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

TEST_F(ExchangeFolder, ServiceAnswersEachRequestKind)
{
    ServiceOptions options;
    options.profileFolder = mProfile.string();
    CompanionService service(options);

    std::string parameters;
    std::string error;
    ASSERT_TRUE(ComposeParametersAnswer(ReferenceCapabilities(), parameters, error));
    // This request ends in a newline and the one at the end of the test does not; both are
    // understood.
    const ServiceReply query = service.answer("{request:\"parameters\"}\n");
    EXPECT_FALSE(query.refused);
    EXPECT_EQ(query.answer, parameters);

    const fs::path file = mFolder / "Calvento_interface_0.wav";
    writeFile(file, plainWav(44100, {0.5f, 0.25f}));
    const std::string request =
        "{request:\"process\", tools:[false,true], presets: [0,1],rangeLow: 0, rangeHigh: 22050, "
        "input: \"" +
        escaped(file.string()) + "\"}\n";
    const ServiceReply processed = service.answer(request);
    EXPECT_FALSE(processed.refused);
    EXPECT_EQ(processed.answer, ProcessDoneAnswer(2));
    // The second sample: 0.25 * 10^(-0.3) is about 0.1253.
    EXPECT_FLOAT_EQ(samplesOf(readFile(file), 44)[1],
                    static_cast<float>(0.25 * std::pow(10.0, -0.3)));

    // Refusals carry no answer text, only the reason for the log.
    const std::string outside =
        "{request:\"process\", tools:[true], presets: [0],rangeLow: 0, rangeHigh: 22050, "
        "input: \"" +
        escaped((mRoot / "Calvento_interface_0.wav").string()) + "\"}\n";
    // Seven entries with just the last switched on. The reason counts from one, so index 6 is
    // reported as tool 7.
    const std::string missingTool =
        "{request:\"process\", tools:[false,false,false,false,false,false,true], presets: "
        "[0,0,0,0,0,0,1],rangeLow: 0, rangeHigh: 22050, input: \"" +
        escaped(file.string()) + "\"}\n";
    // Taken after the successful request, so it holds processed samples; a refusal that still
    // applied the gain would show against it.
    const Bytes before = readFile(file);
    struct Refusal
    {
        std::string request;
        const char* reason;
    };
    const Refusal refusals[] = {
        {"hello", "unknown request"},
        {outside, "the input is not in the Calvento DX folder of the user's profile"},
        {missingTool, "tool 7 is switched on but not offered (it offers 6)"},
    };
    for (const Refusal& r : refusals)
    {
        const ServiceReply reply = service.answer(r.request);
        EXPECT_TRUE(reply.refused) << r.reason;
        EXPECT_EQ(reply.answer, "") << r.reason;
        EXPECT_EQ(reply.reason, r.reason);
    }
    EXPECT_EQ(readFile(file), before);

    ServiceOptions replaced = options;
    replaced.replaceParametersAnswer = true;
    // The length is given because construction from the literal alone would stop at the null after
    // "raw": 3 + 1 + 5 = 9 bytes, all of which must reach the answer.
    replaced.parametersAnswer = std::string("raw\0bytes", 9);
    EXPECT_EQ(CompanionService(replaced).answer("{request:\"parameters\"}").answer,
              replaced.parametersAnswer);
}

// The paths are plain text and need not exist, so the Windows and POSIX rules are both checked on
// either platform.
TEST(ExchangePath, AcceptsOnlyTheExchangeFilesOfTheProfilesFolder)
{
    struct Case
    {
        const char* path;
        const char* profile;
        bool windows;
        bool accepted;
    };
    // Under Windows rules the folders match in either case and with either slash, yet the file
    // name keeps its exact case; under POSIX rules everything is exact. A trailing separator on
    // the profile is fine, but a doubled one inside the path is refused. Index 63 passes and a
    // ten-digit index does not, and an empty profile accepts nothing.
    const Case cases[] = {
        {R"(C:\Users\me\Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)", true, true},
        {R"(C:\Users\me\Calvento DX\Calvento_interface_63.wav)", R"(C:\Users\me\)", true, true},
        {R"(C:/Users/me/Calvento DX/Calvento_interface_0.wav)", R"(C:\Users\me)", true, true},
        {R"(c:\users\ME\calvento dx\Calvento_interface_0.wav)", R"(C:\Users\me)", true, true},
        {R"(C:\Users\me\Calvento DX\calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {R"(C:\Users\me\Calvento DX\..\Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)",
         true, false},
        {R"(C:\Users\me\Calvento DX\Calvento_interface_0.wav:x)", R"(C:\Users\me)", true, false},
        {R"(C:\Users\me\Calvento DX.\Calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {R"(\\?\C:\Users\me\Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {R"(C:\Users\me\\Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {R"(C:\Users\other\Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {R"(Calvento DX\Calvento_interface_0.wav)", R"(C:\Users\me)", true, false},
        {"/home/me/Calvento DX/Calvento_interface_12.wav", "/home/me", false, true},
        {"/home/me/Calvento DX/Calvento_interface_0.wav", "/home/me/", false, true},
        {"/Calvento DX/Calvento_interface_0.wav", "/", false, true},
        {"/home/me/calvento dx/Calvento_interface_0.wav", "/home/me", false, false},
        {"/home/me//Calvento DX/Calvento_interface_0.wav", "/home/me", false, false},
        {"/home/me/Calvento DX/./Calvento_interface_0.wav", "/home/me", false, false},
        {"/home/me/Calvento DX/sub/Calvento_interface_0.wav", "/home/me", false, false},
        {R"(/home/me\Calvento DX\Calvento_interface_0.wav)", "/home/me", false, false},
        {"/home/me/Calvento DX/Calvento_interface_.wav", "/home/me", false, false},
        {"/home/me/Calvento DX/Calvento_interface_-1.wav", "/home/me", false, false},
        {"/home/me/Calvento DX/Calvento_interface_1234567890.wav", "/home/me", false, false},
        {"/home/me/Calvento DX/Calvento_interface_0.wav.lnk", "/home/me", false, false},
        {"/home/me/Calvento DX/Calvento_interface_0.wav", "", false, false},
    };
    for (const Case& c : cases)
    {
        const CheckedPath checked =
            CheckExchangePath(c.path, c.profile, c.windows ? WindowsPathStyle() : PosixPathStyle());
        EXPECT_EQ(checked.accepted, c.accepted) << c.path << " under " << c.profile;
        // A reason is present exactly when the path is refused, so callers can rely on either
        // field.
        EXPECT_EQ(checked.reason.empty(), c.accepted) << c.path;
    }
    // An accepted path comes back with its separators rewritten to the style's own, in both the
    // path and its folder.
    const CheckedPath mixed = CheckExchangePath("C:/Users/me/Calvento DX/Calvento_interface_0.wav",
                                                R"(C:\Users\me)", WindowsPathStyle());
    EXPECT_EQ(mixed.path, R"(C:\Users\me\Calvento DX\Calvento_interface_0.wav)");
    EXPECT_EQ(mixed.folder, R"(C:\Users\me\Calvento DX)");
}

} // namespace
} // namespace calvento::companion
