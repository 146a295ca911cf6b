// calvento-host with files and folders that push it, end to end with the reference companion,
// natively and under Wine: speaker masks and chunk order kept, RF64 in, broken files refused in
// our words, many chunks bounded, and every exchange file in flight said plainly.

#include "host/audio/WavReader.h"
#include "platform/folders/Folders.h"
#include "tests/host/HostileFiles.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

const std::string kHostProgram = fs::absolute(CALVENTO_HOST_PROGRAM).string();
const std::string kCompanionProgram = fs::absolute(CALVENTO_COMPANION_PROGRAM).string();
const std::string kBundle = fs::absolute(CALVENTO_BUNDLE).string();

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

class HostHostileFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() /
               ("calvento-hostile-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
        if (kWindows)
        {
            ASSERT_TRUE(GetProfileFolder(mProfile));
        }
        else
        {
            mProfile = (mDir / "home").string();
            fs::create_directories(mProfile);
            mEnvironment = {{"HOME", mProfile}};
        }
        mExchangeFolder = fs::path(mProfile) / "Calvento DX";
        mExchangeFolderExisted = fs::exists(mExchangeFolder);
    }

    void TearDown() override
    {
        mCompanion.stop();
        std::error_code ignored;
        if (kWindows && fs::exists(mExchangeFolder, ignored))
        {
            for (const auto& entry : fs::directory_iterator(mExchangeFolder, ignored))
            {
                if (entry.path().filename().string().rfind("Calvento_interface_", 0) == 0)
                    fs::remove(entry.path(), ignored);
            }
            if (!mExchangeFolderExisted)
                fs::remove(mExchangeFolder, ignored);
        }
        fs::remove_all(mDir, ignored);
    }

    std::string path(const std::string& name) const { return (mDir / name).string(); }

    RunResult host(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--plugin", kBundle});
        return RunProgram(kHostProgram, args, mEnvironment, mDir.string());
    }

    void startCompanion()
    {
        const std::string out = path("companion.out");
        ASSERT_TRUE(mCompanion.start(kCompanionProgram, {}, mEnvironment,
                                     OutputFiles{out, path("companion.err")}))
            << mCompanion.error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadTextFile(out).find("listening on") == std::string::npos)
        {
            ASSERT_TRUE(mCompanion.running()) << ReadTextFile(path("companion.err"));
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the companion does not listen";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Every exchange file index marked in flight, the marks dated `ago` before now.
    void markAllInFlight(std::chrono::seconds ago)
    {
        fs::create_directories(mExchangeFolder);
        for (int index = 0; index < 64; ++index)
        {
            const fs::path mark =
                mExchangeFolder / ("Calvento_interface_" + std::to_string(index) + ".pending");
            WriteBytes(mark.string(), Text("1"));
            fs::last_write_time(mark, fs::file_time_type::clock::now() - ago);
        }
    }

    fs::path mDir;
    std::string mProfile;
    fs::path mExchangeFolder;
    bool mExchangeFolderExisted = false;
    Environment mEnvironment;
    ChildProcess mCompanion;
};

// The chunks of a file as the reader lists them, in order, with their side of the audio.
std::vector<std::string> ChunkList(const std::string& file)
{
    std::string error;
    auto reader = host::WavReader::open(file, error);
    EXPECT_NE(reader, nullptr) << error;
    std::vector<std::string> list;
    if (reader != nullptr)
    {
        for (const host::MetadataChunk& chunk : reader->info().metadata.chunks)
            list.push_back((chunk.afterAudio ? "after " : "before ") + chunk.id);
    }
    return list;
}

// An eight-channel file with side speakers (as sox writes it) and an RF64 recording with its
// iXML after the audio: the output keeps the mask, the chunks and their order, and is plain
// RIFF with no chunk added.
TEST_F(HostHostileFiles, SpeakerMaskAndChunkOrderAreKept)
{
    startCompanion();
    WriteBytes(path("eight.wav"),
               Riff({Chunk("fmt ", Format(8, 16, 48000, 1, 0x63F)),
                     Chunk("data", Tones(8, 16, 4800, 1)), Chunk("LIST", ListInfo("octo"))}));
    WriteBytes(path("rf64.wav"),
               Rf64("RF64", {Chunk("fmt ", Format(2, 24, 48000)), Chunk("bext", Bext("scene 9"))},
                    Tones(2, 24, 6000, 2), 6, {Chunk("iXML", Ixml("9"))}));
    for (const char* name : {"eight", "rf64"})
    {
        SCOPED_TRACE(name);
        const std::string in = path(std::string(name) + ".wav");
        const std::string out = path(std::string(name) + "-out.wav");
        const RunResult result = host({"render", in, out, "--tool", "Gain=-6 dB", "--quiet"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err.find("warning"), std::string::npos) << result.err;
        const Bytes output = ReadBytes(out);
        ASSERT_GT(output.size(), 12u);
        EXPECT_EQ(std::string(output.begin(), output.begin() + 4), "RIFF");
        EXPECT_EQ(ChunkList(out), ChunkList(in));
    }
    const Bytes eight = ReadBytes(path("eight-out.wav"));
    ASSERT_GT(eight.size(), 44u);
    EXPECT_EQ(eight[20] | eight[21] << 8, 0xFFFE);
    EXPECT_EQ(static_cast<uint32_t>(eight[40] | eight[41] << 8 | eight[42] << 16 | eight[43] << 24),
              0x63Fu);
}

// Two format chunks, a second data chunk, many chunks before the audio: refused in our words
// on both systems, nothing written.
TEST_F(HostHostileFiles, BrokenFilesAreRefusedAlike)
{
    const Bytes fmt = Chunk("fmt ", Format(1, 16, 48000));
    const Bytes data = Chunk("data", Tones(1, 16, 100, 3));
    Bytes many;
    for (int i = 0; i < 100000; ++i)
        many.insert(many.end(), {'v', 'o', 'i', 'd', 0, 0, 0, 0});
    const struct
    {
        const char* name;
        Bytes file;
        const char* words;
    } cases[] = {
        {"two-formats", Riff({fmt, fmt, data}), "it has two format chunks"},
        {"two-data", Riff({fmt, data, data}), "it has two data chunks"},
        {"many-before", Riff({fmt, many, data}), "more than 4096 chunks stand before its audio"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string in = path(std::string(c.name) + ".wav");
        WriteBytes(in, c.file);
        const RunResult result = host({"render", in, path("out.wav")});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("cannot read " + in + ": " + c.words), std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(path("out.wav")));
    }
}

// A million and more empty chunks after the audio: the render goes on, the output keeps what
// an output keeps, and the warning names what was dropped.
TEST_F(HostHostileFiles, ChunksBeyondTheBoundsAreNamedNotKept)
{
    startCompanion();
    Bytes file = Riff({Chunk("fmt ", Format(1, 16, 48000)), Chunk("data", Tones(1, 16, 2000, 4))});
    file.reserve(file.size() + 8 * 1100000);
    for (int i = 0; i < 1100000; ++i)
        file.insert(file.end(), {'v', 'o', 'i', 'd', 0, 0, 0, 0});
    const auto riff = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i)
        file[4 + static_cast<size_t>(i)] = static_cast<unsigned char>(riff >> (8 * i));
    WriteBytes(path("many.wav"), file);
    file = {};
    const RunResult result =
        host({"render", path("many.wav"), path("out.wav"), "--tool", "Gain=-6 dB", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find(std::to_string(1048576 - 4096 - 2) +
                              " \"void\" chunks (beyond the 4096 chunks of metadata an output "
                              "keeps)"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("what follows the first 1048576 chunks of the file (not read)"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ChunkList(path("out.wav")).size(), 4096u);
}

// Every exchange file index in flight: the render says how many, since when and when the
// first frees. Marks dated far ahead of the clock (a clock set back) count as old.
TEST_F(HostHostileFiles, AllIndicesInFlightAreSaidAndMarksAheadOfTheClockAreOld)
{
    startCompanion();
    WriteBytes(path("in.wav"),
               Riff({Chunk("fmt ", Format(1, 16, 48000)), Chunk("data", Tones(1, 16, 1000, 5))}));
    markAllInFlight(std::chrono::seconds(630));
    RunResult result = host({"render", path("in.wav"), path("out.wav"), "--quiet"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("status 24, all 64 exchange files are in use: 64 by earlier jobs "
                              "the companion application may still be working on (the oldest "
                              "began 10 min ago); the first of those frees within 49 min"),
              std::string::npos)
        << result.err;

    markAllInFlight(std::chrono::seconds(-7200));
    result = host({"render", path("in.wav"), path("out2.wav"), "--quiet"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
}

} // namespace
} // namespace calvento::test
