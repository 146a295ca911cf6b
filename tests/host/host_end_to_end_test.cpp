// End-to-end tests of calvento-host with real processes: the host program loads the real
// plug-in bundle, and the reference companion runs as its own program on the product's
// port 51121 (the tests hold the "companion_port" lock). The same tests run natively and,
// with the Windows binaries, under Wine.

#include "companion/CompanionDsp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"
#include "platform/folders/Folders.h"
#ifdef _WIN32
#include "platform/vstgui/win/WicImage.h"
#endif
#include "tests/companion/LoopbackClient.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::AudioInfo;
using host::WavEncoding;
using host::WavReader;
using host::WavWriter;

// The programs and the bundle (relative to the test's build folder under Wine).
// Made absolute at start, so that a test may change the current folder.
const std::string kHostProgram = fs::absolute(CALVENTO_HOST_PROGRAM).string();
const std::string kCompanionProgram = fs::absolute(CALVENTO_COMPANION_PROGRAM).string();
// The bundle is a folder. Most tests hand it to the host with --plugin, and the describe test also
// builds the path of the library inside it from this string.
const std::string kBundle = fs::absolute(CALVENTO_BUNDLE).string();

#ifdef _WIN32
// A constant rather than a macro, so ordinary ifs and conditional expressions can use it and both
// branches must compile on either system. Calls that exist on one system only, such as mkfifo,
// still need the preprocessor.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

// Audio held in memory, as made by MakeAudio or read back by ReadWav. The sample of channel c in
// frame f lies at index f * channels + c, so samples.size() has to be a multiple of channels.
struct Audio
{
    // The defaults are what ReadWav returns when a file does not open: 48000 Hz, one channel and
    // no samples, for which frames() is 0 and does not divide by zero.
    int sampleRate = 48000;
    int channels = 1;
    std::vector<float> samples; // interleaved
    // Filled by ReadWav with the file's encoding number, which tests compare with a cast
    // WavEncoding. MakeAudio leaves it at 0, because its audio has not been stored in an encoding
    // yet.
    int format = 0;

    // Frames, not samples: 96000 interleaved samples in two channels are 48000 frames.
    int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    // Takes one channel out of the interleaved samples by starting at index c and stepping by the
    // channel count. With two channels, channel 1 is made of samples 1, 3, 5 and so on. c counts
    // from 0, whereas the host's messages count channels from 1.
    std::vector<float> channel(int c) const
    {
        std::vector<float> out;
        for (size_t i = static_cast<size_t>(c); i < samples.size();
             i += static_cast<size_t>(channels))
            out.push_back(samples[i]);
        return out;
    }
};

// A few seconds of a sine plus noise, different in each channel, well inside -1..1.
Audio MakeAudio(int channels, int64_t frames, int sampleRate, uint32_t seed)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels = channels;
    // A fixed seed makes the noise repeatable within a build, and different seeds give different
    // audio, so a test can tell one file's result from another's.
    std::mt19937 random(seed);
    // The peak stays within 0.4 + 0.05 = 0.45. Even raised by 3 dB, a factor of about 1.41, that
    // is about 0.64, which leaves room below full scale.
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int64_t f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            // Channel 0 carries 220 Hz, channel 1 carries 440 Hz and channel 7 carries 1760 Hz.
            // Channels that were swapped or mixed up on the way through the host would therefore
            // fail the sample comparisons.
            const double phase = 2.0 * 3.14159265358979 * (220.0 * (c + 1)) * f / sampleRate;
            audio.samples.push_back(static_cast<float>(0.4 * std::sin(phase)) + noise(random));
        }
    }
    return audio;
}

// Stores audio through the host's own writer. The ASSERT macros return from this helper only, so
// after a failure here the calling test is marked as failed but carries on.
void WriteWav(const std::string& path, const Audio& audio, WavEncoding encoding)
{
    AudioInfo info;
    info.sampleRate = audio.sampleRate;
    info.channels = audio.channels;
    // The writer takes the encoding as a plain number in info.format. Float32 keeps the samples
    // exactly, so tests can compare with the audio in memory; with Pcm16 they must compare with
    // the file read back, since storing rounds the samples.
    info.format = static_cast<int>(encoding);
    std::string error;
    auto writer = WavWriter::create(path, info, error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(audio.samples.data(), audio.frames(), error)) << error;
    // Closing is checked apart from writing because it can fail by itself, and a test must not go
    // on to feed the host an incomplete file unnoticed.
    ASSERT_TRUE(writer->close(error)) << error;
}

// Reads a whole WAV file into memory with its rate, channel count and encoding. The fatal ASSERT
// macros work only in functions returning void, so a failed open is recorded with EXPECT and an
// empty Audio is returned by hand.
Audio ReadWav(const std::string& path)
{
    Audio audio;
    std::string error;
    auto reader = WavReader::open(path, error);
    EXPECT_NE(reader, nullptr) << error;
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->info().sampleRate;
    audio.channels = reader->info().channels;
    audio.format = reader->info().format;
    // Room for 4096 frames of all channels, so 8192 floats for a stereo file. The read call counts
    // in frames, the buffer in samples.
    std::vector<float> block(static_cast<size_t>(4096 * audio.channels));
    int64_t got;
    // A read may fill only part of the block, so just the samples it delivered are appended: 1808
    // stereo frames add 3616 samples. Appending the whole block would repeat old samples at the
    // end. The loop ends at 0 and also at a negative result.
    while ((got = reader->read(block.data(), 4096, error)) > 0)
        audio.samples.insert(audio.samples.end(), block.begin(),
                             block.begin() + got * audio.channels);
    return audio;
}

// A text with the line ends of Windows' text-mode output made plain.
std::string WithoutReturns(std::string text)
{
    // Drops each carriage return wherever it stands, not only before a line feed. Text without any
    // comes back unchanged, so the same expected strings serve on both systems.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Whether a command-line word is one of the commands that load the plug-in.
bool FindCommandName(const std::string& word)
{
    // Whole words are compared, so the commands state and help, and a misspelt word such as
    // "rendr", give false. The caller then leaves such a command line without --plugin.
    for (const char* name : {"render", "tools", "editor", "params", "describe", "validate"})
        if (word == name)
            return true;
    return false;
}

// Counts the places where a piece occurs in a text. Tests use it on reports to prove that a field
// appears once for each channel, which a plain find could not show.
size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // The search goes on one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// Gives each test its own folder, profile and at most one companion process. SetUp fixes the
// environment before any program starts, host() and startCompanion() both pass it on, and TearDown
// stops the companion before it removes the folders. The exchange files lie under the profile, so
// natively they vanish with the test folder, while on Windows they have to be picked out and
// removed one by one.
class HostEndToEnd : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The random number in the name keeps leftovers of a crashed run, or another run at the
        // same time, from being mixed up with this test's files.
        mDir =
            fs::temp_directory_path() / ("calvento-e2e-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
        // Natively the HOME variable can point the programs at a folder inside mDir. On Windows
        // the real profile folder is used, which is why TearDown has extra work to do there.
        if (kWindows)
        {
            // Under Wine the profile folder lies in the prefix; the test removes what the
            // render leaves there.
            ASSERT_TRUE(GetProfileFolder(mProfile));
        }
        else
        {
            mProfile = (mDir / "home").string();
            fs::create_directories(mProfile);
            mEnvironment = {{"HOME", mProfile}};
        }
        // The folder in which the plug-in keeps its exchange files, named Calvento_interface_ and
        // an index. Several tests look into it or place something there to steer the render.
        mExchangeFolder = fs::path(mProfile) / "Calvento DX";
        // Has to be noted before any program runs, since a render may create the folder. TearDown
        // uses it to leave a folder alone that was there before the test.
        mExchangeFolderExisted = fs::exists(mExchangeFolder);
    }

    void TearDown() override
    {
        // Comes first, so that the companion no longer holds or writes files in the folders
        // removed below, and the fixed port is free again for the next test.
        mCompanion.stop();
        // The overloads that take an error code do not throw, so a file that cannot be removed
        // does not turn a passed test into a failure. The code itself is not looked at.
        std::error_code ignored;
        if (kWindows && fs::exists(mExchangeFolder, ignored))
        {
            for (const auto& entry : fs::directory_iterator(mExchangeFolder, ignored))
            {
                const std::string name = entry.path().filename().string();
                // rfind with position 0 tests for a prefix: "Calvento_interface_0.wav" matches,
                // while any other file in the shared profile folder stays.
                if (name.rfind("Calvento_interface_", 0) == 0)
                    fs::remove(entry.path(), ignored);
            }
            // fs::remove takes away a folder only when it is empty, so even a folder that is new
            // since SetUp survives if something else was put into it.
            if (!mExchangeFolderExisted)
                fs::remove(mExchangeFolder, ignored);
        }
        fs::remove_all(mDir, ignored);
    }

    // The file need not exist, and the name may contain folders, as in "out/a-proc.wav". The
    // result is absolute as long as the temporary folder is, so it holds whatever the current
    // folder is.
    std::string path(const std::string& name) const { return (mDir / name).string(); }

    // Runs the host to its end and returns its exit code and both of its outputs. A test that has
    // to act while the host is working starts a ChildProcess itself instead.
    RunResult host(const std::vector<std::string>& args)
    {
        return RunProgram(kHostProgram, args, mEnvironment, mDir.string());
    }

    // Starts the reference companion on port 51121 and waits until it listens.
    void startCompanion(const std::vector<std::string>& arguments = {})
    {
        // The standard output goes into a file so that the loop below can watch for the line that
        // says the port is open. The error output has its own file, which some tests read later as
        // the companion's log.
        const std::string out = path("companion.out");
        ASSERT_TRUE(mCompanion.start(kCompanionProgram, arguments, mEnvironment,
                                     OutputFiles{out, path("companion.err")}))
            << mCompanion.error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waiting for this text, rather than for a fixed time, keeps a host started straight
        // afterwards from finding the port still closed. The loop gives up as soon as the process
        // has ended, or after 30 seconds.
        while (ReadTextFile(out).find("listening on") == std::string::npos)
        {
            // A companion that cannot start, for instance because the port is taken, is reported
            // at once with its own error text instead of after the full wait.
            ASSERT_TRUE(mCompanion.running())
                << "the companion ended: " << ReadTextFile(path("companion.err"));
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the companion does not listen";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    // Files in the test folder other than those named.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) const
    {
        std::vector<std::string> stray;
        // Looks at the top level of the test folder only. What lies inside a subfolder, such as
        // the exchange files under "home", has to be checked separately.
        for (const auto& entry : fs::directory_iterator(mDir))
        {
            const std::string name = entry.path().filename().string();
            // Names the fixture and the tests make for themselves are known in advance: the native
            // profile folder, outputs of started programs such as "run1.err", and the companion's
            // two output files.
            bool known =
                name == "home" || name.rfind("run", 0) == 0 || name.rfind("companion.", 0) == 0;
            // An expected name that is missing is not reported, so an empty result proves that
            // nothing extra is there, not that the expected files exist.
            for (const std::string& e : expected)
                known = known || name == e;
            if (!known)
                stray.push_back(name);
        }
        return stray;
    }

    // Absolute folder of this one test. The files of a test go in here, so removing it at the end
    // clears them all.
    fs::path mDir;
    // The folder that holds the exchange folder: mDir/home natively, the user's real profile
    // folder on Windows.
    std::string mProfile;
    fs::path mExchangeFolder;
    bool mExchangeFolderExisted = false;
    // Variables added for each started program. It stays empty on Windows and holds HOME natively,
    // so host and companion agree on the profile folder.
    Environment mEnvironment;
    // One process is enough, because the port is fixed and two companions could not listen on it
    // together. A test that needs another one with other arguments has to stop this one first.
    ChildProcess mCompanion;
};

// What the companion makes of one channel with the tools these tests switch on.
std::vector<float> CompanionResult(std::vector<float> samples, int sampleRate,
                                   const std::vector<int>& toolsOn, const std::vector<int>& presets)
{
    // Calls the companion's processing code within the test program, so the expected samples can
    // be compared with the host's output exactly, without a tolerance. Entry i of toolsOn and
    // presets belongs to tool i + 1, and presets must be at least as long as toolsOn.
    companion::ProcessSettings settings;
    for (size_t i = 0; i < toolsOn.size(); ++i)
    {
        settings.toolsOn.push_back(toolsOn[i] != 0);
        settings.presets.push_back(presets[i]);
    }
    // The range covers the whole band, from 0 to half the sample rate: 24000 at 48000 Hz and 22050
    // at 44100 Hz. A test that renders with --band has to build its own settings.
    settings.rangeLow = 0;
    settings.rangeHigh = sampleRate / 2;
    // The samples are changed in place, which is why the parameter is a copy and the caller's
    // audio stays as it was. An empty text means success.
    const std::string error = companion::ProcessSamples(samples, sampleRate, settings);
    EXPECT_EQ(error, "");
    return samples;
}

// Six tools: gain (tool 2) at preset 5 (+3 dB), polarity (tool 3), peak normalise (tool 6) at
// preset 2 (-1 dBFS).
const std::vector<std::string> kToolSettings = {"--set", "NTools=0.06", "--set", "Par2=1",
                                                "--set", "Men2=0.05",   "--set", "Par3=1",
                                                "--set", "Par6=1",      "--set", "Men6=0.02"};
// Index 0 is tool 1, so the ones at indexes 1, 2 and 5 switch on tools 2, 3 and 6, the same three
// as Par2, Par3 and Par6 above. The two lists must be changed together with kToolSettings.
const std::vector<int> kToolsOn = {0, 1, 1, 0, 0, 1};
// Presets count from 0 and are stored in a parameter as hundredths: Men2=0.05 is preset 5, the
// sixth of Gain's entries -12, -6, -3, -1, +1 and +3 dB. Men6=0.02 is preset 2, the third entry,
// -1 dBFS.
const std::vector<int> kPresets = {0, 5, 0, 0, 0, 2};

// The first list is taken by value and extended, so shared lists such as kToolSettings stay
// unchanged. Putting them last also shows that options may follow the file names.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Compares the complete text of describe, so a changed value, a changed order of fields and even
// changed blanks fail. The bundle is then loaded in two other ways, which must give the same text
// as the first.
TEST_F(HostEndToEnd, DescribeShowsTheEffectDescription)
{
    const RunResult result = host({"--plugin", kBundle, "describe"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, R"({
  "effectID": "com.Morvane.aax.calvento",
  "names": [
    "Calvento",
    "Calvento",
    "Calvento",
    "Clvto",
    "Clv"
  ],
  "category": 128,
  "properties": [
    {
      "number": 11,
      "value": "MoRv"
    },
    {
      "number": 12,
      "value": "Calv"
    },
    {
      "number": 14,
      "value": "CVas"
    },
    {
      "number": 113,
      "value": 1
    },
    {
      "number": 114,
      "value": 1
    },
    {
      "number": 151,
      "value": 0
    },
    {
      "number": 110,
      "value": 1
    },
    {
      "number": 111,
      "value": 1
    },
    {
      "number": 102,
      "value": 1
    }
  ],
  "factories": [
    {
      "procedureID": 0,
      "creates": "effect parameters"
    },
    {
      "procedureID": 3,
      "creates": "host processor"
    },
    {
      "procedureID": 1,
      "creates": "effect GUI"
    }
  ],
  "package": {
    "manufacturer": "Morvane",
    "names": [
      "Calvento"
    ],
    "version": 1
  },
  "entryPoints": {
    "sdkVersion": "0x0000020200A32D42",
    "getClassFactory": -20009,
    "getClassFactoryResult": "AAX_ERROR_UNIMPLEMENTED",
    "registerComponent": 0,
    "registerComponentResult": "ACF_OK",
    "canUnloadNow": 0
  }
}
)");

    // Without --plugin the host loads the bundle built beside it.
    const RunResult beside = host({"describe"});
    // Only the way of finding the bundle differs here, so the exit code and the text must match
    // the run that named it.
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(beside.out, result.out);

    // The bundle's library file itself loads as well as the bundle folder.
    const std::string library = kBundle + (kWindows ? "/Contents/x64/Calvento.aaxplugin"
                                                    : "/Contents/x86_64-linux/Calvento.so");
    // This run also puts --plugin after the command, where the first one had it before.
    const RunResult direct = host({"describe", "--plugin", library});
    EXPECT_EQ(direct.exitCode, 0) << direct.err;
    EXPECT_EQ(direct.out, result.out);
}

// Checks the parameter list of a plug-in that nothing has touched yet: its length, and the entries
// at both ends of the list.
TEST_F(HostEndToEnd, ParamsListsTheParametersOfANewInstance)
{
    const RunResult result = host({"--plugin", kBundle, "params"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The indexes run from 0 for MasterBypassID to 45 for Comm, which makes 46 entries.
    EXPECT_EQ(Count(result.out, "\"identifier\""), 46u);
    for (const char* piece :
         {"\"index\": 0,\n    \"identifier\": \"MasterBypassID\",\n    \"name\": \"Bypass\",\n"
          "    \"default\": 0,\n    \"steps\": 2,\n    \"type\": 0,\n    \"typeName\": "
          "\"discrete\",\n"
          "    \"value\": 0,\n    \"display\": \"bypass\"",
          "\"index\": 1,\n    \"identifier\": \"Par1\",\n    \"name\": \"Par1\",\n    \"default\": "
          "1,\n"
          "    \"steps\": 1000,\n    \"type\": 1,\n    \"typeName\": \"continuous\",\n"
          "    \"value\": 0,\n    \"display\": \"0.00\"",
          "\"index\": 43,\n    \"identifier\": \"maxfr\",\n    \"name\": \"MaxFrq\",\n"
          "    \"default\": 0.5,\n    \"steps\": 100,",
          "\"value\": 0.5,\n    \"display\": \"0.50\"",
          "\"index\": 44,\n    \"identifier\": \"NTools\",\n    \"name\": \"NTools\",\n"
          "    \"default\": 0,\n    \"steps\": 20,",
          "\"index\": 45,\n    \"identifier\": \"Comm\",\n    \"name\": \"Comm\",\n"
          "    \"default\": 0,\n    \"steps\": 100,"})
    {
        // The pieces span several lines so that name, default and value are proved to belong to
        // the same entry. This makes the line breaks and the indentation part of the check. For
        // Par1 it shows that a new instance's value, 0, is not the listed default, 1.
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece;
    }
}

// No companion is started, so both channels have to come out as they went in, and exit code,
// messages, report and file must each say so. The second half repeats the render in place on the
// output.
TEST_F(HostEndToEnd, WithoutACompanionEveryChannelPassesThroughAndExitsThree)
{
    const Audio input = MakeAudio(2, 30000, 44100, 1);
    WriteWav(path("in.wav"), input, WavEncoding::Pcm16);
    // Audio passed through is written only when asked for (see render_policy_test.cpp).
    const RunResult result =
        host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--report",
              path("report.json"), "--block", "1000", "--allow-pass-through"});
    // Exit code 3 stands apart from 0 and from the failures 1 and 2: the render ran to its end,
    // but a channel was not processed.
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("channel 1: the audio passed through unprocessed: status 20, the "
                              "companion application is not running"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("channel 2:"), std::string::npos) << result.err;

    const Audio output = ReadWav(path("out.wav"));
    // The output keeps the input's encoding as well as its rate and channel count.
    EXPECT_EQ(output.format, static_cast<int>(WavEncoding::Pcm16));
    EXPECT_EQ(output.sampleRate, 44100);
    EXPECT_EQ(output.channels, 2);
    // The file is compared with the input file as read back, not with the audio in memory, because
    // storing it as 16 bits has already rounded the samples.
    EXPECT_EQ(output.samples, ReadWav(path("in.wav")).samples); // the same 16-bit samples

    const std::string report = ReadTextFile(path("report.json"));
    // One entry for each of the two channels. The same status stands in the Comm parameter as
    // hundredths, so 20 appears further down as 0.2.
    EXPECT_EQ(Count(report, "\"comm\": 20,"), 2u) << report;
    EXPECT_EQ(Count(report, "the companion application is not running"), 2u);
    // The frame count is given once for the file and once for each of the two channels.
    EXPECT_EQ(Count(report, "\"frames\": 30000,"), 3u);
    // One instance per channel, both alive during the render, all released at the end.
    EXPECT_NE(report.find("\"instances\": 2,"), std::string::npos);
    // Two instances of parameters and processor, and the editor open on the first.
    EXPECT_NE(report.find("\"before\": 0,\n    \"whileRendering\": 5,\n    \"after\": 0"),
              std::string::npos)
        << report;
    // Both instances have to end with this value; a single match would mean that one channel went
    // another way.
    EXPECT_EQ(Count(report, "\"Comm\": 0.2"), 2u);
    // With no companion to give its range limit, maxfr keeps its default of 0.5. The saved-state
    // test shows it changing to 0.125 once a companion answers.
    EXPECT_EQ(Count(report, "\"maxfr\": 0.5,"), 2u);
    // What the user sees: no companion answered the editor either.
    EXPECT_NE(report.find("\"statusLine\": {\n    \"text\": \"Calvento DX app not installed?\",\n"
                          "    \"colour\": [\n      255,\n      0,\n      0,\n      255\n    ]"),
              std::string::npos)
        << report;
    EXPECT_EQ(strayFiles({"in.wav", "out.wav", "report.json"}), std::vector<std::string>{});

    // A recording is never rewritten with its own audio.
    const RunResult inPlace = host(
        {"--plugin", kBundle, "render", "--in-place", path("out.wav"), "--allow-pass-through"});
    EXPECT_EQ(inPlace.exitCode, 3) << inPlace.err;
    // Exit code 3 alone does not show what became of the recording, so the samples are compared
    // with those read before the run.
    EXPECT_EQ(ReadWav(path("out.wav")).samples, output.samples);
    EXPECT_EQ(strayFiles({"in.wav", "out.wav", "report.json"}), std::vector<std::string>{});
}

// The central check of a successful render: each channel of the output must equal, sample for
// sample, what the companion's own processing code makes of that channel.
TEST_F(HostEndToEnd, WithTheCompanionTheOutputIsWhatItsProcessingMakes)
{
    startCompanion();
    const Audio input = MakeAudio(2, 48000, 48000, 2);
    // Float32 in and out means that no rounding comes between the test's samples and the host's,
    // so exact comparison is possible.
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"),
                                        path("out.wav"), "--report", path("report.json")},
                                       kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A clean run prints nothing on standard error, not even a warning.
    EXPECT_EQ(result.err, "");

    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 2);
    EXPECT_EQ(output.format, static_cast<int>(WavEncoding::Float32));
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        const std::vector<float> expected =
            CompanionResult(input.channel(c), 48000, kToolsOn, kPresets);
        // Guards the next check. If the chosen tools left the audio unchanged, a host that merely
        // passed it through would also match the expected samples.
        EXPECT_NE(expected, input.channel(c));
        EXPECT_EQ(output.channel(c), expected);
    }
    const std::string report = ReadTextFile(path("report.json"));
    // 5 is the status a processed channel ends with in these tests, stored in the Comm parameter
    // as 0.05.
    EXPECT_EQ(Count(report, "\"comm\": 5,"), 2u) << report;
    EXPECT_EQ(Count(report, "\"processed\": true"), 2u);
    // The settings given on the command line have to reach both channels' instances, not only the
    // first.
    EXPECT_EQ(Count(report, "\"Men2\": 0.05,"), 2u);
    EXPECT_EQ(Count(report, "\"NTools\": 0.06,"), 2u);
}

// The channels of a file rendered side by side, each instance on its own exchange file, the
// companion working on several files at once.
TEST_F(HostEndToEnd, ChannelsRenderedSideBySideAreWhatTheCompanionMakesOfEach)
{
    startCompanion();
    // Eight channels for three jobs, so channels have to wait for their turn. Each has its own
    // pitch, so audio returned to the wrong channel would show.
    const Audio input = MakeAudio(8, 20000, 48000, 11);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--jobs", "3"},
                  kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 8);
    for (int c = 0; c < 8; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_EQ(output.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    }
    // This covers the test folder only; the exchange files lie under the profile and are not
    // looked at here.
    EXPECT_EQ(strayFiles({"in.wav", "out.wav"}), std::vector<std::string>{});
}

// One of two channels rendered side by side cannot make its exchange file (a folder stands
// where the second one would go): it passes its own audio through with its code, 24; the
// other is processed. The band filter keeps the first channel's exchange going long enough
// for the second channel to start beside it.
TEST_F(HostEndToEnd, AChannelThatFailsBesideAnotherPassesItsOwnAudioThrough)
{
    startCompanion();
    // A folder under the name of exchange file 1 makes it impossible to create that file, while
    // index 0 stays free. One of the two channels can therefore work normally and the other
    // cannot.
    fs::create_directories(mExchangeFolder / "Calvento_interface_1.wav");
    // 20 seconds, or 960000 frames in each channel.
    const Audio input = MakeAudio(2, 20 * 48000, 48000, 12);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--jobs", "2",
                   "--band", "300:3000", "--report", path("report.json"), "--allow-pass-through"},
                  kToolSettings));
    ASSERT_EQ(result.exitCode, 3) << result.err;
    // Exactly one channel may fail. Which one gets the blocked index depends on timing, so the
    // checks below do not assume a channel number.
    EXPECT_EQ(Count(result.err, "passed through unprocessed: status 24"), 1u) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 2);
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_EQ(Count(report, "\"processed\": true"), 1u) << report;
    // Built by hand because CompanionResult uses the full band, while this render was given --band
    // 300:3000.
    companion::ProcessSettings settings;
    for (size_t i = 0; i < kToolsOn.size(); ++i)
    {
        settings.toolsOn.push_back(kToolsOn[i] != 0);
        settings.presets.push_back(kPresets[i]);
    }
    settings.rangeLow = 300;
    settings.rangeHigh = 3000;
    int processed = 0;
    for (int c = 0; c < 2; ++c)
    {
        // A channel that passed through equals its input exactly, as the file is Float32. It is
        // skipped here, and the count after the loop makes sure that just one channel was skipped.
        if (output.channel(c) == input.channel(c))
            continue;
        std::vector<float> expected = input.channel(c);
        EXPECT_EQ(companion::ProcessSamples(expected, 48000, settings), "");
        EXPECT_EQ(output.channel(c), expected);
        ++processed;
    }
    // With two channels, one processed means the other one is identical to its own input. Both
    // being skipped, or neither, would fail here.
    EXPECT_EQ(processed, 1);
}

// Several files with the same settings into one folder: each under its own name, one line
// each, a report of every file; one file that cannot be read does not stop the others.
TEST_F(HostEndToEnd, SeveralFilesAreRenderedIntoAFolder)
{
    startCompanion();
    // The two good files differ in channel count and sample rate, so settings or sizes carried
    // over from one file to the next would show.
    const Audio stereo = MakeAudio(2, 24000, 48000, 21);
    const Audio mono = MakeAudio(1, 18000, 44100, 22);
    WriteWav(path("a.wav"), stereo, WavEncoding::Float32);
    WriteWav(path("b.wav"), mono, WavEncoding::Float32);
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the host opens it.
        std::ofstream(path("bad.wav")) << "not audio";
    }
    fs::create_directories(mDir / "out");
    // The unreadable file stands between the two good ones, so that the one after it proves the
    // run went on.
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", "--out-dir", path("out"), "--suffix", "-proc",
                   path("a.wav"), path("bad.wav"), path("b.wav"), "--report", path("report.json")},
                  kToolSettings));
    // One failed file is enough for exit code 1, although the two others were processed.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // One line for each file, the failed one included.
    EXPECT_EQ(Count(result.out, "\n"), 3u) << result.out;
    EXPECT_NE(result.out.find("a.wav -> " + path("out") + "/a-proc.wav: processed\n"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.out.find("bad.wav -> " + path("out") + "/bad-proc.wav: failed: cannot read"),
              std::string::npos)
        << result.out;
    EXPECT_NE(result.err.find("1 of 3 files could not be rendered"), std::string::npos)
        << result.err;
    const Audio a = ReadWav(path("out/a-proc.wav"));
    ASSERT_EQ(a.channels, 2);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(a.channel(c), CompanionResult(stereo.channel(c), 48000, kToolsOn, kPresets));
    const Audio b = ReadWav(path("out/b-proc.wav"));
    EXPECT_EQ(b.sampleRate, 44100);
    EXPECT_EQ(b.samples, CompanionResult(mono.samples, 44100, kToolsOn, kPresets));
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(mDir / "out"))
        written.push_back(entry.path().filename().string());
    // The order in which a folder lists its files is not fixed, so the names are sorted before
    // they are compared.
    std::sort(written.begin(), written.end());
    // The exact list also shows that the failed file left no bad-proc.wav and that no temporary
    // file stayed behind.
    EXPECT_EQ(written, (std::vector<std::string>{"a-proc.wav", "b-proc.wav"}));
    const std::string report = ReadTextFile(path("report.json"));
    // The three counters have to add up to the three files given.
    EXPECT_NE(report.find("\"processed\": 2,\n  \"passedThrough\": 0,\n  \"failed\": 1,"),
              std::string::npos)
        << report;
    EXPECT_EQ(Count(report, "\"status\": \"processed\""), 2u);
    EXPECT_EQ(Count(report, "\"status\": \"failed\""), 1u);

    // Without a companion every file passes its audio through: 3.
    mCompanion.stop();
    // No suffix this time, so the outputs are named out/a.wav and out/b.wav. They do not collide
    // with the inputs because they lie in another folder.
    const RunResult through = host({"--plugin", kBundle, "render", "--out-dir", path("out"),
                                    path("a.wav"), path("b.wav"), "--allow-pass-through"});
    EXPECT_EQ(through.exitCode, 3) << through.err;
    EXPECT_EQ(Count(through.out, ": passed through: channel 1: the audio passed through"), 2u)
        << through.out;
    // The input is Float32, so its samples in memory can be compared directly with the output.
    EXPECT_EQ(ReadWav(path("out/a.wav")).samples, stereo.samples);
}

// No output may land on an input or on another output.
TEST_F(HostEndToEnd, SeveralFilesNeverWriteOverAnInputOrEachOther)
{
    const Audio mono = MakeAudio(1, 1000, 48000, 23);
    WriteWav(path("a.wav"), mono, WavEncoding::Pcm16);
    fs::create_directories(mDir / "sub");
    WriteWav(path("sub/a.wav"), mono, WavEncoding::Pcm16);
    // An unchanged time stamp shows that the input was not written at all, which comparing its
    // content could miss if the same bytes had been written again.
    const auto before = fs::last_write_time(path("a.wav"));
    struct Case
    {
        // Each case holds the arguments that follow the render command and a piece of the message
        // it has to cause.
        std::vector<std::string> args;
        std::string says;
    };
    // The first case maps two inputs to out/a.wav. The next two lead back to the input's own
    // folder, once directly and once through "sub/..", so comparing paths as plain text would not
    // be enough. In the fourth, b.wav does not exist, yet the misuse of --suffix is what gets
    // reported. The last aims the report at the input.
    const std::vector<Case> cases = {
        {{"--out-dir", path("out"), path("a.wav"), path("sub/a.wav")}, "would both be written"},
        {{"--out-dir", mDir.string(), path("a.wav")}, "would replace the input"},
        {{"--out-dir", path("sub/.."), path("a.wav"), "--suffix", ""}, "would replace the input"},
        {{"--suffix", "x", path("a.wav"), path("b.wav")}, "--suffix applies only with --out-dir"},
        {{"--out-dir", path("out"), path("a.wav"), "--report", path("a.wav")},
         "would replace the input"},
    };
    // Created before the runs, so that finding it empty afterwards proves nothing was put there.
    fs::create_directories(mDir / "out");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.says);
        const RunResult result = host(Join({"--plugin", kBundle, "render"}, c.args));
        // Exit code 2 marks a mistake in the command line, found before any audio is rendered.
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
    EXPECT_EQ(fs::last_write_time(path("a.wav")), before);
    EXPECT_TRUE(fs::is_empty(mDir / "out"));

    // An output name taken by a folder (and natively by a FIFO or a link) is left as it is:
    // the run is refused before anything is read or written, and nothing waits on the FIFO.
    fs::create_directories(mDir / "out" / "a.wav");
    // Names of the output folders in which the wanted output name is already taken, each by a
    // different kind of entry.
    std::vector<std::string> taken = {"out"};
#ifndef _WIN32
    fs::create_directories(mDir / "fifo");
    // Opening a FIFO for writing normally blocks until someone reads from it. The host therefore
    // has to look at the kind of entry before opening it, or this test would hang.
    ASSERT_EQ(mkfifo(path("fifo/a.wav").c_str(), 0600), 0);
    fs::create_directories(mDir / "link");
    // The target of this link does not exist. A check that follows links would find nothing there
    // and take the name for free, so the link itself has to be noticed.
    fs::create_symlink(mDir / "elsewhere.wav", mDir / "link" / "a-x.wav");
    taken.push_back("fifo");
    taken.push_back("link");
#endif
    for (const std::string& folder : taken)
    {
        SCOPED_TRACE(folder);
        // The link is named a-x.wav, so that run needs the suffix "-x" to arrive at it; the other
        // folders hold the plain name a.wav.
        const RunResult result = host({"--plugin", kBundle, "render", "--out-dir", path(folder),
                                       path("a.wav"), "--suffix", folder == "link" ? "-x" : ""});
        // The command line is well formed here and only the state of the disk is against it, hence
        // 1 and not 2.
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("it was left as it is and nothing was written"),
                  std::string::npos)
            << result.err;
    }
    EXPECT_TRUE(fs::is_directory(mDir / "out" / "a.wav"));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_fifo(mDir / "fifo" / "a.wav"));
    // is_symlink looks at the entry itself, so it also proves that the link was not replaced by a
    // regular file.
    EXPECT_TRUE(fs::is_symlink(mDir / "link" / "a-x.wav"));
#endif
    EXPECT_EQ(fs::last_write_time(path("a.wav")), before);
}

#ifndef _WIN32
// Files written by sox: a FLAC file's comment and an AIFF file's comment chunk reach the
// output through libsndfile (a string, and a chunk handed to sf_set_chunk).
TEST_F(HostEndToEnd, NativeBuildKeepsTheMetadataSoxWrites)
{
    for (const std::string name : {"in.flac", "in.aiff"})
    {
        // Makes a mono file of 0.2 seconds, which is 9600 frames at 48000 Hz, with a comment in
        // it. The extension of the name tells sox which format to write.
        const RunResult made =
            RunProgram("/usr/bin/sox",
                       {"-n", "--comment", "Take 7, room B", "-r", "48000", "-c", "1", "-b", "16",
                        path(name), "synth", "0.2", "sine", "300"},
                       {}, mDir.string());
        // A sox that cannot be started also gives a result other than 0. GTEST_SKIP leaves the
        // test at once, so nothing below runs without its input.
        if (made.exitCode != 0)
            GTEST_SKIP() << "sox is not installed";
    }
    const RunResult flac = host(
        {"--plugin", kBundle, "render", path("in.flac"), path("out.flac"), "--allow-pass-through"});
    EXPECT_EQ(flac.exitCode, 3) << flac.err;
    // Metadata that the output cannot carry is named in a warning, as the PEAK chunk is in another
    // test, so silence is part of what is checked.
    EXPECT_EQ(flac.err.find("warning"), std::string::npos) << flac.err;
    std::string error;
    auto reader = host::OpenAudioReader(path("out.flac"), error);
    ASSERT_NE(reader, nullptr) << error;
    // The whole list is compared, so an additional string would fail just as a lost one would.
    EXPECT_EQ(reader->info().metadata.strings,
              (std::vector<std::pair<int, std::string>>{{5, "Take 7, room B"}}));

    const RunResult aiff = host(
        {"--plugin", kBundle, "render", path("in.aiff"), path("out.aiff"), "--allow-pass-through"});
    EXPECT_EQ(aiff.exitCode, 3) << aiff.err;
    EXPECT_EQ(aiff.err.find("warning"), std::string::npos) << aiff.err;
    auto in = host::OpenAudioReader(path("in.aiff"), error);
    auto out = host::OpenAudioReader(path("out.aiff"), error);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr) << error;
    ASSERT_EQ(in->info().metadata.chunks.size(), 1u);
    ASSERT_EQ(out->info().metadata.chunks.size(), 1u);
    EXPECT_EQ(out->info().metadata.chunks[0].id, "COMT");
    // The body is compared with what the input holds rather than with a fixed text, since sox
    // decides how it lays out the chunk.
    EXPECT_EQ(out->info().metadata.chunks[0].body, in->info().metadata.chunks[0].body);
}
#endif

// A broadcast WAV file with its time reference, iXML, cue points with labels and tags renders
// into a file that holds the same chunks in the same places, also with the companion's
// processing; a PEAK chunk, which would describe the unprocessed audio, is named instead.
TEST_F(HostEndToEnd, TheOutputKeepsTheInputsMetadata)
{
    startCompanion();
    const Audio input = MakeAudio(1, 12000, 48000, 31);
    // The host's writer makes a plain file first, and the metadata is then spliced into its bytes.
    // Only the surroundings of the samples have to be built by hand that way.
    WriteWav(path("plain.wav"), input, WavEncoding::Float32);
    std::ifstream plain(path("plain.wav"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(plain)), {});
    // The writer's float layout: fmt (18 bytes), fact, data. Chunks go in after the fact chunk
    // and after the data.
    auto chunk = [](const std::string& id, const std::string& body)
    {
        // Builds one RIFF chunk: four letters, the body's length as four bytes with the lowest
        // first, then the body. The bext body below has 602 + 7 = 609 bytes, which is 0x0261 and
        // is stored as 61 02 00 00. An odd body gets a padding byte that the length does not
        // count.
        std::string out = id;
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((body.size() >> (8 * i)) & 0xFF);
        return out + body + (body.size() % 2 != 0 ? std::string(1, '\0') : "");
    };
    // The chunks that go before the samples. The LIST chunk's body is itself made of chunks, so
    // the inner ones are built first and already carry their own padding.
    const std::string before =
        chunk("bext", std::string(602, 'b') + "A=PCM\r\n") +
        chunk("iXML", "<BWFXML><TAKE>2</TAKE></BWFXML>") +
        chunk("LIST", "INFO" + chunk("INAM", "take") + chunk("IART", "band"));
    // The label's body contains zero bytes, so its length is given explicitly; without it the
    // string would end at the first zero. Its 5 bytes are odd, so it also covers the padding.
    const std::string after = chunk("cue ", std::string(28, 'c')) +
                              chunk("LIST", "adtl" + chunk("labl", std::string("\x01\0\0\0a", 5)));
    // The first place where the letters occur is the chunk's header, because only the file header,
    // fmt and fact come before it.
    const size_t dataAt = bytes.find("data");
    ASSERT_NE(dataAt, std::string::npos);
    std::string expected = bytes.substr(0, dataAt) + before + bytes.substr(dataAt) + after;
    // Version 1, a time stamp, and the one channel's peak: 0.5 at frame 10.
    const std::string kPeak("\x01\0\0\0\0\0\0\0\0\0\0\x3f\x0a\0\0\0", 16);
    // The input is the expected file with one chunk more, put in right after fact. The host has to
    // take just that one out and keep the others in their order.
    const std::string file =
        expected.substr(0, dataAt) + chunk("PEAK", kPeak) + expected.substr(dataAt);
    auto withRiffSize = [](std::string whole)
    {
        // The size field at offset 4 counts everything after the first 8 bytes. The text is taken
        // by value, so `expected` keeps its old size field and has to be passed through here
        // before its start is compared.
        const size_t size = whole.size() - 8;
        for (int i = 0; i < 4; ++i)
            whole[4 + static_cast<size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xFF);
        return whole;
    };
    std::ofstream(path("in.wav"), std::ios::binary) << withRiffSize(file);

    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, kToolSettings));
    // A chunk left out on purpose gives a warning but does not change the exit code.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("warning: " + path("in.wav") +
                              ": the output does not carry \"PEAK\" (the peak levels of the "
                              "unprocessed audio)"),
              std::string::npos)
        << result.err;
    std::ifstream rendered(path("out.wav"), std::ios::binary);
    const std::string out((std::istreambuf_iterator<char>(rendered)), {});
    // Same frames, same encoding and the same chunks without PEAK must give the same length. It is
    // asserted first because the comparisons below cut the text at fixed places.
    ASSERT_EQ(out.size(), expected.size());
    // Everything but the samples is the expected file's.
    const size_t samplesAt = dataAt + before.size() + 8;
    // 12000 mono frames of 4 bytes each, so 48000 bytes that differ from the input because they
    // were processed. Being even, they need no padding byte before the next chunk.
    const size_t samplesEnd = samplesAt + 4 * 12000;
    EXPECT_EQ(out.substr(0, samplesAt), withRiffSize(expected).substr(0, samplesAt));
    EXPECT_EQ(out.substr(samplesEnd), expected.substr(samplesEnd));
    EXPECT_EQ(ReadWav(path("out.wav")).samples,
              CompanionResult(input.samples, 48000, kToolsOn, kPresets));
}

TEST_F(HostEndToEnd, ARequestTheCompanionRefusesPassesTheAudioThroughWithCode23)
{
    // Seven tools with the seventh switched on: the reference companion offers six.
    startCompanion();
    // NTools=0.07 makes the request list seven tools, one more than the companion offers, and
    // Par7=1 switches that one on.
    const Audio input = MakeAudio(1, 24000, 48000, 6);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--report", path("report.json"), "--set", "NTools=0.07", "--set",
                                   "Par7=1", "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("status 23"), std::string::npos) << result.err;
    // The refused audio must come back untouched, not partly processed.
    EXPECT_EQ(ReadWav(path("out.wav")).samples, input.samples);
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_EQ(Count(report, "\"comm\": 23,"), 1u) << report;
    EXPECT_EQ(Count(report, "\"processed\": true"), 0u) << report;

    // Stopped before its log is read, so that the text is no longer growing while the test looks
    // at it.
    mCompanion.stop();
    EXPECT_NE(ReadTextFile(path("companion.err"))
                  .find("refused a request: tool 7 is switched on but not offered (it offers 6)"),
              std::string::npos)
        << ReadTextFile(path("companion.err"));
}

TEST_F(HostEndToEnd, StateSavedByOneRenderIsRestoredByTheNext)
{
    startCompanion();
    const Audio input = MakeAudio(1, 20000, 48000, 3);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path("first.wav"),
                                  "--save-state", path("saved.chunk")},
                                 kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The file is a header of 56 bytes and the 728 bytes of data that state show reports as
    // dataSize, 784 bytes in all.
    EXPECT_EQ(fs::file_size(path("saved.chunk")), 56u + 728u);

    result = host({"state", "show", path("saved.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The values are those given in kToolSettings, apart from Comm and maxfr, which the render
    // changed itself. Comm is the finished status 5 as 0.05. For maxfr, 24000 Hz as 0.125 means
    // that 1.0 would be 192000 Hz.
    for (const char* piece :
         {"\"chunkID\": \"elck\"", "\"name\": \"Complete Controls State\"", "\"version\": -1",
          "\"dataSize\": 728", "\"manufacturerID\": \"MoRv\"", "\"productID\": \"Calv\"",
          "\"plugInID\": \"CVas\"", "\"Par1\": 0,", "\"Par2\": 1,", "\"Men2\": 0.05,",
          "\"Par3\": 1,", "\"Par6\": 1,", "\"Men6\": 0.02,",
          // The editor wrote the companion's range limit, 24000 Hz at 48 kHz.
          "\"maxfr\": 0.125,", "\"NTools\": 0.06,", "\"Comm\": 0.05\n"})
    {
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;
    }
    // The bypass switch is listed by params but must not appear in the saved state.
    EXPECT_EQ(result.out.find("MasterBypassID"), std::string::npos);

    // The next render takes every setting from the saved state alone.
    result = host({"--plugin", kBundle, "render", path("in.wav"), path("second.wav"), "--state",
                   path("saved.chunk"), "--report", path("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Both files have to match the same expected audio: the first was rendered from the
    // command-line settings, the second from nothing but the saved state.
    const std::vector<float> expected = CompanionResult(input.samples, 48000, kToolsOn, kPresets);
    EXPECT_EQ(ReadWav(path("first.wav")).samples, expected);
    EXPECT_EQ(ReadWav(path("second.wav")).samples, expected);
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"Men6\": 0.02,"), std::string::npos) << report;

    // --set after --state wins over the saved value.
    result = host({"--plugin", kBundle, "render", path("in.wav"), path("third.wav"), "--state",
                   path("saved.chunk"), "--set", "Par3=0"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With Par3 back at 0, tools 2 and 6 remain on, so the expected audio is the same processing
    // without the reversed polarity.
    EXPECT_EQ(ReadWav(path("third.wav")).samples,
              CompanionResult(input.samples, 48000, {0, 1, 0, 0, 0, 1}, kPresets));
}

// A person's mistakes: each gives one line on standard error, saying what is wrong (and, for
// a usage error, where the help is), and its exit status; nothing on standard output, no file.
// The cases without a companion run first, then the same program with one.
TEST_F(HostEndToEnd, MistakesGiveOneLineAndTheirExitStatus)
{
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 4), WavEncoding::Pcm16);
    const std::string in = path("in.wav");
    const std::string out = path("out.wav");
    struct Case
    {
        // The arguments without --plugin; check() puts it in front where the command loads the
        // plug-in.
        std::vector<std::string> args;
        int exitCode;
        std::string line; // the whole line, without "calvento-host: " and the line end
    };
    // The end shared by the render usage errors, which keeps the expected lines in the table
    // readable.
    const std::string renderHint = "; see 'calvento-host render --help'";
    // These have to run while nothing listens on the port, since some of them expect the message
    // about a missing companion. Exit code 2 goes with a wrong command line, 1 with a correct one
    // that cannot be carried out because of a file, a folder or the companion.
    const std::vector<Case> withoutCompanion = {
        {{},
         2,
         "no command given; the commands are render, tools, editor, state show, params, "
         "describe and validate; see 'calvento-host --help'"},
        {{"rendr", in, out},
         2,
         "unknown command \"rendr\" (did you mean render?); see 'calvento-host --help'"},
        {{"render", in, out, "c.wav"},
         2,
         "render takes one input and one output, or --in-place and the input alone (three "
         "given)" +
             renderHint},
        {{"render", in},
         2,
         "render takes one input and one output, or --in-place and the input alone (one given)" +
             renderHint},
        {{"render", in, out, "--block", "0"},
         2,
         "--block needs a whole number of frames from 1 to 1048576" + renderHint},
        {{"render", in, out, "--set", "Par1=2"},
         2,
         "--set Par1: the value must be a number from 0 to 1" + renderHint},
        {{"render", in, out, "--tols", "Gain"},
         2,
         "unknown option --tols (did you mean --tool?)" + renderHint},
        {{"render", in, out, "--tool", "Gain=-6 dB", "--tool", "Gain=+6 dB"},
         2,
         "--tool \"Gain\" given twice (\"Gain=-6 dB\" and \"Gain=+6 dB\"): a tool runs once, "
         "with one preset" +
             renderHint},
        {{"describe", "--report", path("r.json")},
         2,
         "--report applies only to render and validate; see 'calvento-host describe --help'"},
        {{"state", "show"},
         2,
         "state show takes one chunk file (none given); see 'calvento-host state --help'"},
        {{"tools", "extra"},
         2,
         "tools takes no arguments (one given: \"extra\"); see 'calvento-host tools --help'"},
        {{"help", "play"}, 2, "help: no command named \"play\"; see 'calvento-host --help'"},
        {{"render", in, out, "--set", "par1=1"},
         2,
         "--set par1: the plug-in has no parameter with that identifier (did you mean "
         "\"Par1\"?); 'calvento-host params' lists them" +
             renderHint},
        {{"render", in, path("nodir/o.wav")},
         1,
         "cannot write " + path("nodir/o.wav") + ": the folder " + path("nodir") +
             " does not exist"},
        {{"render", in, out, "--report", path("nodir/r.json")},
         1,
         "cannot write " + path("nodir/r.json") + ": the folder " + path("nodir") +
             " does not exist"},
        {{"render", path("none.wav"), out},
         1,
         "cannot read " + path("none.wav") + ": there is no such file"},
        {{"render", in, out, "--tool", "Gain"},
         1,
         "--tool \"Gain\": no companion application answers on localhost port 51121 (start it, "
         "or see README); the editor says \"Calvento DX app not installed?\""},
        {{"render", in, out, "--band", "100:2000"},
         1,
         "--band 100:2000: no companion application answers on localhost port 51121 (start it, "
         "or see README); the editor says \"Calvento DX app not installed?\""},
        {{"tools"},
         1,
         "no companion application answers on localhost port 51121 (start it, or see README); "
         "the editor says \"Calvento DX app not installed?\""},
    };
    // The first case needs a companion because only its list of tools can show that "Gian" is
    // unknown and suggest "Gain".
    const std::vector<Case> withCompanion = {
        {{"render", in, out, "--tool", "Gian"},
         2,
         "--tool \"Gian\": the companion offers no tool of that name (did you mean \"Gain\"?); it "
         "offers \"DC removal\", \"Gain\", \"Polarity\", \"Fade in\", \"Fade out\", \"Peak "
         "normalise\"" +
             renderHint},
        {{"render", in, out, "--report", path("nodir/r.json"), "--tool", "Gain"},
         1,
         "cannot write " + path("nodir/r.json") + ": the folder " + path("nodir") +
             " does not exist"},
    };
    auto check = [this](const Case& c)
    {
        std::vector<std::string> args = c.args;
        // The first case has no arguments at all, so the list must be tested for being empty
        // before its first word is read.
        if (!args.empty() && FindCommandName(args.front()))
            args.insert(args.begin(), {"--plugin", kBundle});
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(args) << "\n"
                                               << result.err;
        // The whole text is compared, so a second line, or a hint too many, fails as well. The
        // carriage returns are taken out because the line ends differ on Windows.
        EXPECT_EQ(WithoutReturns(result.err), "calvento-host: " + c.line + "\n")
            << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
    };
    for (const Case& c : withoutCompanion)
        check(c);
    // From here on the port is answered, so no case that expects a missing companion may come
    // after this line.
    startCompanion();
    for (const Case& c : withCompanion)
        check(c);
    EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
}

// A program that takes the query and never answers is not "not installed": it is named as a
// listener that did not answer within the query's 5 s, with the wait.
TEST_F(HostEndToEnd, ASilentCompanionIsNamedWithHowLongTheEditorWaited)
{
    // This companion accepts the connection and the query but sends no answer.
    startCompanion({"--fault", "silent"});
    const RunResult result = host({"--plugin", kBundle, "tools"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    // The expected text stops before the measured time, which differs from run to run.
    EXPECT_NE(result.err.find("calvento-host: a program listens on localhost port 51121 but did "
                              "not answer the editor's query within 5 s (it waited "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("not installed"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// Runs tools in both output forms, first with nothing listening and then with a companion. The
// failure has to be readable in the JSON as well.
TEST_F(HostEndToEnd, ToolsListsWhatTheCompanionOffersOrTheEditorsStatus)
{
    RunResult result = host({"--plugin", kBundle, "tools", "--json"});
    // With --json a missing companion still gives exit code 1, but the explanation goes to
    // standard output as data.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.out.find("\"companion\": false,"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("\"status\": \"Calvento DX app not installed?\""), std::string::npos)
        << result.out;

    startCompanion();
    result = host({"--plugin", kBundle, "tools"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // The line breaks at the start tie each entry to the beginning of a line, and the blanks check
    // that the columns are lined up to the longest name.
    for (const char* line :
         {"(version 1.0) offers 6 tools\n",
          "\n  1  DC removal      Subtract mean, High-pass 5 Hz, High-pass 20 Hz\n",
          "\n  2  Gain            -12 dB, -6 dB, -3 dB, -1 dB, +1 dB, +3 dB, +6 dB\n",
          "\n  3  Polarity        Invert\n",
          "\n  6  Peak normalise  0 dBFS, -0.1 dBFS, -1 dBFS, -3 dBFS, -6 dBFS\n",
          "\nBand (--band LOW:HIGH): 0 to 96000 Hz"})
        EXPECT_NE(result.out.find(line), std::string::npos) << line << "\n" << result.out;

    result = host({"--plugin", kBundle, "tools", "--json"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // A tool with a single preset, Polarity, still has to be written as a list.
    for (const char* piece :
         {"\"companion\": true,", "\"version\": \"1.0\",", "\"name\": \"Fade out\",",
          "\"presets\": [\n        \"Invert\"\n      ]", "\"high\": 96000"})
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;
}

// Shell words of one example line: blanks split, double quotes group.
std::vector<std::string> ShellWords(const std::string& line)
{
    // Collects characters into a word until an unquoted blank ends it: --tool "Gain=+3 dB" gives
    // two words, the second with its blank and without its quotes. Single quotes and backslashes
    // have no special meaning here.
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells whether a word has begun, which its text alone cannot: the two quotes of an empty
    // argument set this without adding a character, so "" becomes an empty word.
    bool any = false;
    for (char c : line)
    {
        if (c == '"')
        {
            // Quotes only switch the mode and are not copied, so they may also open in the middle
            // of a word, as in --tool="Peak normalise".
            quoted = !quoted;
            any = true;
        }
        else if (c == ' ' && !quoted)
        {
            // Several blanks in a row give no empty words, because the flag was cleared at the
            // first of them.
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        }
        else
        {
            word += c;
            any = true;
        }
    }
    // The last word has no blank behind it, so it has to be added here.
    if (any)
        words.push_back(word);
    return words;
}

// The example lines ("calvento-host ...") of a text: in the help under "Examples:", in a
// README inside ```sh blocks.
std::vector<std::string> ExampleLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // A last line without a line end is still looked at.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t at = line.find("calvento-host ");
        // Only blanks may stand before the program's name, which leaves out sentences that mention
        // it. Lines with a bracket or the word COMMAND are descriptions of the syntax and could
        // not be run.
        if (at != std::string::npos && line.find_first_not_of(' ') == at &&
            line.find('[') == std::string::npos && line.find("COMMAND") == std::string::npos)
            lines.push_back(line.substr(at));
        // Steps over the line feed; after a last line without one, this passes the end of the text
        // and finishes the loop.
        start = end + 1;
    }
    return lines;
}

// Every example of the help and of the READMEs' example blocks, run as written against the
// reference companion in a folder holding a stereo in.wav: each must succeed.
TEST_F(HostEndToEnd, EveryExampleInTheHelpAndTheReadmesWorks)
{
    // Made once for the whole test. The examples run one after another in the same folder, so they
    // also find what earlier ones have written.
    WriteWav(path("in.wav"), MakeAudio(2, 24000, 48000, 11), WavEncoding::Pcm16);
    startCompanion();
    std::vector<std::string> examples;
    const std::string overview = host({"--help"}).out;
    for (const std::string& line : ExampleLines(overview.substr(overview.find("Examples:"))))
        examples.push_back(line);
    for (const char* command :
         {"render", "tools", "editor", "state", "params", "describe", "validate", "help"})
    {
        const std::string help = host({"help", command}).out;
        // Asserted before the text is cut at this word, because substr throws when it is given the
        // position of something that was not found.
        ASSERT_NE(help.find("Examples:"), std::string::npos) << command;
        for (const std::string& line : ExampleLines(help.substr(help.find("Examples:"))))
            examples.push_back(line);
    }
    for (const char* readme :
         {CALVENTO_SOURCE_DIR "/README.md", CALVENTO_SOURCE_DIR "/host/README.md"})
    {
        const std::string text = ReadTextFile(readme);
        ASSERT_FALSE(text.empty()) << readme;
        size_t at = 0;
        // The opening mark is 6 characters long, line feed included, which is the 6 in the
        // positions below.
        while ((at = text.find("```sh\n", at)) != std::string::npos)
        {
            const size_t end = text.find("```", at + 6);
            for (const std::string& line : ExampleLines(text.substr(at + 6, end - at - 6)))
                examples.push_back(line);
            // Goes on behind the closing mark, so that it is not taken for the start of another
            // block.
            at = end + 3;
        }
    }
    // Without a lower limit this test would pass with nothing tested if the examples were no
    // longer recognised in the texts.
    ASSERT_GE(examples.size(), 12u);
    for (const std::string& example : examples)
    {
        std::vector<std::string> args = ShellWords(example);
        args.erase(args.begin()); // the program
        // The examples name files in the working folder: here, the test's folder.
        for (std::string& arg : args)
        {
            // A word counts as a file name when it contains a dot, does not begin with a dash and
            // has no equals sign, slash or blank. "in.wav" becomes a path in the test folder,
            // while "--layout=-" and "Gain=+3 dB" stay as they are.
            const size_t dot = arg.rfind('.');
            if (arg[0] != '-' && dot != std::string::npos &&
                arg.find_first_of("=/ ") == std::string::npos)
                arg = path(arg);
        }
        if (kWindows && std::find(args.begin(), args.end(), "--png") != args.end() &&
            std::getenv("DISPLAY") == nullptr)
            continue; // the Windows picture needs a desktop
        // The examples do not name a bundle, so the host uses the one built beside it.
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 0) << example << "\n" << result.err;
    }
}

// Each case has one file that is missing, damaged or out of reach. The host must name it, return 1
// and leave no output behind.
TEST_F(HostEndToEnd, UnreadableInputOrUnwritableOutputExitsOneAndLeavesNothing)
{
    {
        std::ofstream garbage(path("garbage.wav"), std::ios::binary);
        garbage << std::string(500, 'x');
    }
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 5), WavEncoding::Pcm16);
    {
        // Far shorter than a saved state, which has 784 bytes in the test that writes one. The
        // braces close the file before it is used.
        std::ofstream notAChunk(path("bad.chunk"), std::ios::binary);
        notAChunk << "short";
    }
    struct Case
    {
        std::vector<std::string> args;
        const char* message;
    };
    // Apart from the chunk-record case, the expected text is just the file or folder at fault, so
    // these messages may be reworded as long as they name it. That case feeds a WAV file to state
    // show.
    const std::vector<Case> cases = {
        {{"render", path("missing.wav"), path("out.wav")}, "missing.wav"},
        {{"render", path("garbage.wav"), path("out.wav")}, "garbage.wav"},
        {{"render", path("in.wav"), path("no-such-folder/out.wav")}, "no-such-folder"},
        {{"render", path("in.wav"), path("out.wav"), "--state", path("bad.chunk")}, "bad.chunk"},
        {{"render", path("in.wav"), path("out.wav"), "--state", path("none.chunk")}, "none.chunk"},
        {{"state", "show", path("in.wav")}, "is not a chunk record"},
        {{"--plugin", path("nowhere.aaxplugin"), "describe"}, "nowhere.aaxplugin"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = c.args;
        // The state command is run without a bundle, and the describe case already names its own,
        // which does not exist.
        if (args.front() == "render")
            args.insert(args.begin(), {"--plugin", kBundle});
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(strayFiles({"in.wav", "garbage.wav", "bad.chunk"}), std::vector<std::string>{});
}

// The test's folder as the current folder while it lives (children inherit it), so that
// relative paths can be given.
struct InFolder
{
    // The old folder is stored in the initialiser list, which runs before the body changes the
    // current folder. The current folder belongs to the whole process, so two of these must be
    // undone in reverse order.
    explicit InFolder(const fs::path& folder) : previous(fs::current_path())
    {
        fs::current_path(folder);
    }
    // Runs when the test's body ends, before TearDown. Windows does not remove a folder that is a
    // process's current one.
    ~InFolder() { fs::current_path(previous); }
    fs::path previous;
};

// No output may land on an input or another output: the same file named twice (the same text,
// another spelling, a link to it) is a usage error naming both, and nothing is touched.
TEST_F(HostEndToEnd, TwoNamesForOneFileAreAUsageErrorAndTouchNothing)
{
    // Needed for the cases below that use bare names such as "take1.wav" and "./s.chunk".
    const InFolder here(mDir);
    WriteWav(path("take1.wav"), MakeAudio(1, 500, 48000, 51), WavEncoding::Pcm16);
    WriteWav(path("out.wav"), MakeAudio(1, 50, 48000, 52), WavEncoding::Pcm16);
    fs::create_directory(path("sub"));
    // The whole content is kept, so the loop can check after each case that not a byte has
    // changed.
    const std::string take = ReadTextFile(path("take1.wav"));
    const std::string out = ReadTextFile(path("out.wav"));
    std::vector<std::string> expected = {"take1.wav", "out.wav", "sub"};
    if (!kWindows)
    {
        // A link gives one file two unrelated names, so comparing the cleaned-up paths alone would
        // not find that they are the same.
        fs::create_symlink(path("take1.wav"), path("link.wav"));
        expected.push_back("link.wav");
    }
    struct Case
    {
        std::vector<std::string> args;
        std::string named; // what the message names
    };
    // Some of the files, such as s.chunk and l.json, do not exist yet. The host has to see from
    // the paths alone that both names would lead to one place. The folder "sub" is created
    // beforehand because "sub/.." must be resolvable.
    std::vector<Case> cases = {
        {{"render", "take1.wav", "out.wav", "--report", "take1.wav"},
         "IN (take1.wav) and --report (take1.wav) name the same file"},
        {{"render", "take1.wav", "out.wav", "--report", path("sub/../out.wav")},
         "OUT (out.wav) and --report (" + path("sub/../out.wav") + ") name the same file"},
        {{"render", "take1.wav", "take1.wav"}, "use --in-place and no OUT"},
        {{"render", "take1.wav", "new.wav", "--save-state", "s.chunk", "--png", "./s.chunk"},
         "--save-state (s.chunk) and --png (./s.chunk) name the same file"},
        {{"editor", "--layout", "l.json", "--png", "sub/../l.json"},
         "--png (sub/../l.json) and --layout (l.json) name the same file"},
        {{"render", "--in-place", "take1.wav", "./take1.wav"},
         "render --in-place: take1.wav and ./take1.wav name the same file"},
    };
    if (!kWindows)
        cases.push_back({{"render", "take1.wav", "link.wav"},
                         "IN (take1.wav) and OUT (link.wav) name the same file"});
    for (const Case& c : cases)
    {
        const RunResult result = host(Join({"--plugin", kBundle}, c.args));
        EXPECT_EQ(result.exitCode, 2) << ::testing::PrintToString(c.args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
        EXPECT_EQ(ReadTextFile(path("take1.wav")), take);
        EXPECT_EQ(ReadTextFile(path("out.wav")), out);
        // Runs after each case, so a file left by one of them is reported under that case and not
        // under a later one.
        EXPECT_EQ(strayFiles(expected), std::vector<std::string>{});
    }
}

// An output that exists and is not a regular file is refused and left as it is; nothing waits
// on a FIFO. A link as an output is refused too (its target is named instead).
TEST_F(HostEndToEnd, AnOutputThatIsNotARegularFileIsRefusedAndLeftAsItIs)
{
    // The cases below use bare names, and the messages are expected to repeat them exactly as they
    // were given.
    const InFolder here(mDir);
    WriteWav(path("in.wav"), MakeAudio(1, 500, 48000, 53), WavEncoding::Pcm16);
    WriteWav(path("target.wav"), MakeAudio(1, 50, 48000, 54), WavEncoding::Pcm16);
    const std::string target = ReadTextFile(path("target.wav"));
    fs::create_directory(path("folder.wav"));
    std::vector<std::string> expected = {"in.wav", "target.wav", "folder.wav"};
    struct Case
    {
        std::vector<std::string> args;
        std::string message;
    };
    std::vector<Case> cases = {
        {{"render", "in.wav", "folder.wav"}, "cannot write OUT (folder.wav): it is a folder"},
        {{"render", "in.wav", "new.wav", "--png", "folder.wav"},
         "cannot write --png (folder.wav): it is a folder"},
    };
#ifndef _WIN32
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // One link leads to an existing file and the other to nothing. Both have to be refused, so
    // neither the existence nor the kind of the target may decide.
    fs::create_symlink(path("target.wav"), path("link.wav"));
    fs::create_symlink(path("missing.wav"), path("dangling.wav"));
    expected.insert(expected.end(), {"fifo", "link.wav", "dangling.wav"});
    cases.push_back({{"render", "in.wav", "fifo"}, "cannot write OUT (fifo): it is not a regular"});
    cases.push_back({{"render", "in.wav", "new.wav", "--report", "/dev/null"},
                     "cannot write --report (/dev/null): it is not a regular"});
    cases.push_back(
        {{"render", "in.wav", "link.wav"}, "cannot write OUT (link.wav): it is a symbolic link"});
    cases.push_back({{"render", "in.wav", "new.wav", "--save-state", "dangling.wav"},
                     "cannot write --save-state (dangling.wav): it is a symbolic link"});
#endif
    for (const Case& c : cases)
    {
        const RunResult result = host(Join({"--plugin", kBundle}, c.args));
        EXPECT_EQ(result.exitCode, 1) << ::testing::PrintToString(c.args) << "\n" << result.err;
        EXPECT_NE(result.err.find(c.message + ""), std::string::npos) << result.err;
        EXPECT_NE(result.err.find("it was left as it is"), std::string::npos) << result.err;
        // Writing through link.wav would change this file, and the name of the link alone would
        // not show it.
        EXPECT_EQ(ReadTextFile(path("target.wav")), target);
        EXPECT_TRUE(fs::is_directory(path("folder.wav")));
        // This also catches a missing.wav created through the dangling link.
        EXPECT_EQ(strayFiles(expected), std::vector<std::string>{});
    }
#ifndef _WIN32
    // The entries were not replaced by regular files, which the list of names alone could not
    // tell.
    EXPECT_TRUE(fs::is_fifo(path("fifo")));
    EXPECT_TRUE(fs::is_symlink(path("link.wav")));
#endif
}

// --in-place replaces the recording with its processed audio, and only then.
TEST_F(HostEndToEnd, InPlaceReplacesTheRecordingWithItsProcessedAudio)
{
    const InFolder here(mDir);
    startCompanion();
    const Audio input = MakeAudio(2, 3000, 48000, 55);
    WriteWav(path("take.wav"), input, WavEncoding::Float32);
    const RunResult result = host(
        Join({"--plugin", kBundle, "render", "--in-place", "take.wav", "--report", "report.json"},
             kToolSettings));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The recording now holds the result, so the expected samples come from the input kept in
    // memory.
    const Audio out = ReadWav(path("take.wav"));
    ASSERT_EQ(out.channels, 2);
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(out.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    // Neither a temporary file nor a copy of the old recording may stay beside it.
    EXPECT_EQ(strayFiles({"take.wav", "report.json"}), std::vector<std::string>{});

    // Interrupted or failing, the recording stays whole: here the report cannot be written.
    const std::string before = ReadTextFile(path("take.wav"));
    // The tools and the companion are the same as before, so the report's missing folder is the
    // only reason left for this run to fail.
    const RunResult failed = host(Join({"--plugin", kBundle, "render", "--in-place", "take.wav",
                                        "--report", path("no-such-folder/r.json")},
                                       kToolSettings));
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    EXPECT_EQ(ReadTextFile(path("take.wav")), before);
    EXPECT_EQ(strayFiles({"take.wav", "report.json"}), std::vector<std::string>{});
}

// The value of `"key": ` in a JSON text, up to the next line end or comma.
std::string JsonField(const std::string& json, const std::string& key, size_t from = 0)
{
    // The quotes and the colon are part of the search, so the key "width" does not match a longer
    // key that ends in it, nor a value of the same text.
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted, from);
    if (at == std::string::npos)
        return "";
    const size_t start = at + quoted.size();
    // Cuts at the next comma or line feed. A number comes back as plain digits, such as 540, and a
    // text keeps its quotes. The first match from `from` on is used, so for a key that occurs more
    // than once the position matters.
    return json.substr(start, json.find_first_of(",\n", start) - start);
}

#ifdef _WIN32
// The size of a PNG and its pixel at (x, y) as "WxH r,g,b", decoded with WIC.
std::string PngPixel(const std::string& file, int x, int y, const std::string&)
{
    const std::string bytes = ReadTextFile(file);
    VSTGUI::win::BgraImage image;
    // Errors are returned as text, so they turn up in the failed comparison in place of the
    // expected size and colour.
    if (!VSTGUI::win::decodePng(bytes.data(), bytes.size(), image))
        return "error: no picture in " + file;
    // Reading outside the picture is caught here, and the message gives the real size.
    if (x >= image.width || y >= image.height)
        return "error: (" + std::to_string(x) + ", " + std::to_string(y) + ") outside " +
               std::to_string(image.width) + "x" + std::to_string(image.height);
    const uint32_t pixel = image.at(x, y);
    return std::to_string(image.width) + "x" + std::to_string(image.height) + " " +
           std::to_string(VSTGUI::win::redOf(pixel)) + "," +
           std::to_string(VSTGUI::win::greenOf(pixel)) + "," +
           std::to_string(VSTGUI::win::blueOf(pixel));
}
#else
// The pixel at (x, y) of a PNG as "r,g,b", read with Python's standard library through a
// small decoder (the picture is 8-bit RGBA, not interlaced).
std::string PngPixel(const std::string& file, int x, int y, const std::string& folder)
{
    // Joins the IDAT pieces before unpacking, since they form a single compressed stream. Each row
    // is preceded by a filter byte: 540 RGBA pixels are 2160 bytes, so row r starts at r * 2161.
    // The filters are undone from top to bottom and left to right, because each byte may depend on
    // the one before it and on the row above.
    const std::string script =
        "import struct, sys, zlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "pos, w, h, data = 8, 0, 0, b''\n"
        "while pos < len(d):\n"
        "    n, kind = struct.unpack('>I4s', d[pos:pos + 8])\n"
        "    body = d[pos + 8:pos + 8 + n]\n"
        "    if kind == b'IHDR': w, h, depth, colour = struct.unpack('>IIBB', body[:10])\n"
        "    if kind == b'IDAT': data += body\n"
        "    pos += 12 + n\n"
        "raw = zlib.decompress(data)\n"
        "bpp = 4 if colour == 6 else 3\n"
        "stride = w * bpp\n"
        "rows, prev = [], bytearray(stride)\n"
        "for r in range(h):\n"
        "    f = raw[r * (stride + 1)]\n"
        "    line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])\n"
        "    for i in range(stride):\n"
        "        a = line[i - bpp] if i >= bpp else 0\n"
        "        b = prev[i]\n"
        "        c = prev[i - bpp] if i >= bpp else 0\n"
        "        if f == 1: line[i] = (line[i] + a) & 255\n"
        "        elif f == 2: line[i] = (line[i] + b) & 255\n"
        "        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255\n"
        "        elif f == 4:\n"
        "            p = a + b - c\n"
        "            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)\n"
        "            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) "
        "& 255\n"
        "    rows.append(line)\n"
        "    prev = line\n"
        "x, y = int(sys.argv[2]), int(sys.argv[3])\n"
        "px = rows[y][x * bpp:x * bpp + 3]\n"
        "print('%dx%d %d,%d,%d' % (w, h, px[0], px[1], px[2]))\n";
    const std::string scriptFile = folder + "/pixel.py";
    std::ofstream(scriptFile) << script;
    const RunResult run = RunProgram(
        "/usr/bin/python3", {scriptFile, file, std::to_string(x), std::to_string(y)}, {}, folder);
    // Gives the script's first line in the same form as the Windows version, for example "540x240
    // 59,59,59", so the tests need only one expected text.
    return run.exitCode == 0 ? run.out.substr(0, run.out.find('\n')) : "error: " + run.err;
}
#endif

// With no tools the window has its smallest height. The layout has to tell the reason in red, and
// the picture has to show the plain background.
TEST_F(HostEndToEnd, EditorWithoutACompanionShowsTheEmptyWindowAndSaysWhy)
{
    const RunResult result = host({"--plugin", kBundle, "editor", "--png", path("editor.png"),
                                   "--layout", path("layout.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "");
    const std::string layout = ReadTextFile(path("layout.json"));
    // The height follows from 40 for each tool plus 240. No companion means no tools, so 240 is
    // left.
    EXPECT_EQ(JsonField(layout, "width"), "540") << layout;
    EXPECT_EQ(JsonField(layout, "height"), "240");
    EXPECT_NE(layout.find("\"status\": {\n    \"text\": \"Calvento DX app not installed?\",\n"
                          "    \"colour\": [\n      255,\n      0,\n      0,\n      255\n    ]"),
              std::string::npos)
        << layout;
    EXPECT_NE(layout.find("\"tools\": [],"), std::string::npos);
    EXPECT_NE(layout.find("\"text\": \"Calvento DX (ver.)\""), std::string::npos);
    // The picture: drawn through Cairo natively, read back from a real window on Windows.
    ASSERT_TRUE(fs::exists(path("editor.png"))) << result.err;
    // The first and the last pixel are opposite corners, so together they show that the background
    // reaches across the whole picture.
    EXPECT_EQ(PngPixel(path("editor.png"), 0, 0, mDir.string()), "540x240 59,59,59");
    EXPECT_EQ(PngPixel(path("editor.png"), 539, 239, mDir.string()), "540x240 59,59,59");
}

#ifndef _WIN32
// Off Windows the option is refused as a usage error with exit code 2, not as a failed attempt to
// open a window.
TEST_F(HostEndToEnd, EditorWindowIsRefusedOffWindows)
{
    const RunResult result = host({"--plugin", kBundle, "editor", "--window"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
    EXPECT_NE(result.err.find("--window needs Windows"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}
#endif

TEST_F(HostEndToEnd, EditorPictureHasTheFrameSizeAndBackground)
{
    startCompanion();
    const RunResult result = host({"--plugin", kBundle, "editor", "--png", path("editor.png")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The companion's answer changes the size of the window, so this picture can only be right if
    // it was drawn after the tools had arrived.
    ASSERT_TRUE(fs::exists(path("editor.png")));
    // Six tools: 40 * 6 + 240 high.
    EXPECT_EQ(PngPixel(path("editor.png"), 539, 479, mDir.string()), "540x480 59,59,59");
    EXPECT_EQ(PngPixel(path("editor.png"), 0, 0, mDir.string()), "540x480 59,59,59");
}

// Goes through the editor twice: first as it opens, with the tools listed and all switched off,
// then with scripted events. The state saved afterwards proves that the clicks reached the
// parameters and not just the picture.
TEST_F(HostEndToEnd, EditorListsTheCompanionsToolsAndScriptedEventsChangeTheState)
{
    startCompanion();
    RunResult result = host({"--plugin", kBundle, "editor"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, ""); // the layout only when asked
    result = host({"--plugin", kBundle, "editor", "--layout", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = result.out;
    EXPECT_EQ(JsonField(layout, "width"), "540") << layout;
    EXPECT_EQ(JsonField(layout, "height"), "480");
    EXPECT_NE(layout.find("\"text\": \"---\""), std::string::npos);
    // Counts the names checked in the loop, so the comparison below shows that the layout has
    // exactly these rows and no further ones.
    size_t rows = 0;
    for (const char* name :
         {"DC removal", "Gain", "Polarity", "Fade in", "Fade out", "Peak normalise"})
    {
        // Name and switch are searched for together, so the "false" is known to belong to this
        // tool.
        const std::string row = std::string("\"name\": \"") + name + "\",\n      \"on\": false";
        EXPECT_NE(layout.find(row), std::string::npos) << row << "\n" << layout;
        ++rows;
    }
    EXPECT_EQ(Count(layout, "\"tool\": "), rows);
    EXPECT_NE(layout.find("\"class\": \"DemoGain_OnOffButtonVSTvect\""), std::string::npos);
    EXPECT_NE(layout.find("\"identifier\": \"Par6\""), std::string::npos);

    // Tool 2 (Gain) in row y = 120: its switch at (50, 130), its menu at (400, 130); the range
    // row at y = 360: the lower field at (275, 370).
    result = host({"--plugin", kBundle, "editor", "--event", "click:50,130", "--event",
                   "menu:400,130:5", "--event", "type:275,370:1500", "--event", "timer",
                   "--save-state", path("editor.chunk"), "--layout", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Entry 5 of Gain's menu is "+3 dB", because the entries count from 0: -12, -6, -3, -1, +1,
    // +3.
    EXPECT_NE(
        result.out.find("\"name\": \"Gain\",\n      \"on\": true,\n      \"preset\": \"+3 dB\""),
        std::string::npos)
        << result.out;
    result = host({"state", "show", path("editor.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The typed 1500 Hz is stored as 0.0078125, which is 1500 / 192000, the same scale as for
    // maxfr. NTools=0.06 was set by the editor, as no option gave it.
    for (const char* piece : {"\"Par1\": 0,", "\"Par2\": 1,", "\"Men2\": 0.05,",
                              "\"minfr\": 0.0078125,", "\"NTools\": 0.06,"})
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece << "\n" << result.out;

    // A menu entry by its text, and a menu event where no menu is.
    result = host({"--plugin", kBundle, "editor", "--event", "menu:400,130:+3 dB", "--layout=-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("\"preset\": \"+3 dB\""), std::string::npos);
    // Nothing at (10, 10) opens a menu. An event that cannot be carried out is an error and is not
    // silently ignored.
    result = host({"--plugin", kBundle, "editor", "--event", "menu:10,10:1"});
    EXPECT_EQ(result.exitCode, 2) << result.err;
}

// Chooses the same tools and presets as kToolSettings, but by name, so kToolsOn and kPresets
// describe the expected result here too.
TEST_F(HostEndToEnd, RenderWithToolsChosenInTheEditorIsWhatTheCompanionMakes)
{
    startCompanion();
    const Audio input = MakeAudio(2, 48000, 48000, 7);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    // Polarity is named without a preset and gets its first one, which is the 0 in kPresets.
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--report", path("report.json"), "--tool", "Gain=+3 dB",
                                   "--tool", "Polarity", "--tool", "Peak normalise=-1 dBFS"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 2);
    for (int c = 0; c < 2; ++c)
    {
        SCOPED_TRACE("channel " + std::to_string(c));
        EXPECT_EQ(output.channel(c), CompanionResult(input.channel(c), 48000, kToolsOn, kPresets));
    }
    const std::string report = ReadTextFile(path("report.json"));
    // The command line does not set NTools; the editor wrote it after the companion had listed six
    // tools.
    EXPECT_EQ(Count(report, "\"NTools\": 0.06,"), 2u) << report;
    EXPECT_EQ(Count(report, "\"Men6\": 0.02,"), 2u);
    // The grey "---" is what the status line shows when the companion has answered, in contrast to
    // the red text without one.
    EXPECT_NE(
        report.find("\"statusLine\": {\n    \"text\": \"---\",\n"
                    "    \"colour\": [\n      183,\n      183,\n      183,\n      255\n    ]"),
        std::string::npos)
        << report;
}

// With 200 idle and 64 stalled connections open to the companion, the editor's query and the
// render still go through at once: tools chosen by name, audio processed.
TEST_F(HostEndToEnd, IdleAndStalledConnectionsDoNotKeepTheRenderOut)
{
    startCompanion();
    // Owns the connections until the test's body ends, so they stay open during the whole render.
    std::vector<std::unique_ptr<IdleConnection>> waiting;
    for (int i = 0; i < 264; ++i)
    {
        waiting.push_back(std::make_unique<IdleConnection>("127.0.0.1", 51121));
        ASSERT_TRUE(waiting.back()->connected()) << i;
        // The first 200 send nothing. The other 64, from index 200 to 263, send the beginning of a
        // request and never finish it.
        if (i >= 200)
        {
            ASSERT_TRUE(waiting.back()->send("{request:\"pro")) << i;
        }
    }
    const Audio input = MakeAudio(1, 4800, 48000, 41);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--tool", "Polarity", "--report", path("report.json")});
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(ReadTextFile(path("report.json")).find("\"processed\": true"), std::string::npos);
    std::vector<float> inverted = input.samples;
    // Turning a float's sign round is exact, so the polarity tool can be checked without the
    // companion's code and without a tolerance.
    for (float& sample : inverted)
        sample = -sample;
    EXPECT_EQ(ReadWav(path("out.wav")).samples, inverted);
    // The time is only printed. The test has no limit of its own for it, so a slow machine does
    // not make it fail.
    std::printf("render with 264 waiting connections took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// Tools switched on by the command line that the request cannot list, because the editor's
// query failed and wrote no tool count: the render is refused, never passed off as processed,
// and the editor's status text is in the message and the report.
TEST_F(HostEndToEnd, ToolsTheRequestCannotListAfterAFailedQueryAreRefused)
{
    WriteWav(path("in.wav"), MakeAudio(1, 2000, 48000, 42), WavEncoding::Pcm16);
    // Par3 is switched on while nothing has set NTools, and no companion runs that could have
    // given a count.
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--set", "Par3=1", "--report", path("report.json")});
    // This is a failure and not a pass-through, so 1 and not 3: the request would have left out a
    // tool the user asked for.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("Par3 is switched on (by the saved state, --set or --tool), but the "
                              "process request lists only tool 1"),
              std::string::npos)
        << result.err;
    const std::string report = ReadTextFile(path("report.json"));
    // The value comes back with its quotes, and the message on standard error repeats the status
    // with quotes too, so it can be searched for as it is.
    const std::string status = JsonField(report, "text");
    EXPECT_FALSE(status.empty()) << report;
    EXPECT_NE(result.err.find("the editor says: " + status), std::string::npos) << result.err;
    EXPECT_NE(report.find("\"error\": \"Par3 is switched on"), std::string::npos) << report;
    EXPECT_FALSE(fs::exists(path("out.wav")));

    // The same over several files: the settings are refused once, before any file.
    fs::create_directories(path("outs"));
    const RunResult several = host({"--plugin", kBundle, "render", "--out-dir", path("outs"),
                                    path("in.wav"), "--set", "Par3=1"});
    EXPECT_EQ(several.exitCode, 1) << several.err;
    EXPECT_NE(several.err.find("Par3 is switched on"), std::string::npos) << several.err;
    EXPECT_TRUE(fs::is_empty(path("outs")));

    // Listed by an explicit tool count, the tool passes through visibly (no companion).
    const RunResult listed = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--set", "NTools=0.03", "--set", "Par3=1"});
    // NTools=0.03 makes the request list three tools, which includes the third. What is left is
    // the missing companion, with its usual code 3.
    EXPECT_EQ(listed.exitCode, 3) << listed.err;
}

TEST_F(HostEndToEnd, UnknownToolOrPresetNamesTheCompanionsChoices)
{
    startCompanion();
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 8), WavEncoding::Pcm16);
    struct Case
    {
        std::string tool;
        std::string named;
    };
    // An unknown tool is answered with the list of tools, and an unknown preset of a known tool
    // with that tool's presets.
    const std::vector<Case> cases = {
        {"Reverb", "it offers \"DC removal\", \"Gain\", \"Polarity\", \"Fade in\", \"Fade out\", "
                   "\"Peak normalise\""},
        {"Gain=+99 dB", "; it offers \"-12 dB\", \"-6 dB\""},
    };
    for (const Case& c : cases)
    {
        const RunResult result = host(
            {"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--tool", c.tool});
        EXPECT_EQ(result.exitCode, 2) << c.tool << "\n" << result.err;
        EXPECT_NE(result.err.find(c.named), std::string::npos) << result.err;
    }
    EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
}

// The first half lets one output fail before the render, the second half lets the last one fail
// after it. In both, the test folder must end up as if the outputs had not been started.
TEST_F(HostEndToEnd, AFailedOutputLeavesNoOutputAtAll)
{
    WriteWav(path("in.wav"), MakeAudio(2, 3000, 48000, 7), WavEncoding::Pcm16);
    struct Case
    {
        std::vector<std::string> options;
        std::string message;
    };
    // The other outputs of each case could be written without trouble. They must be missing all
    // the same, because the outputs are delivered together or not at all.
    const std::vector<Case> cases = {
        {{"--report", path("no-such-folder/r.json"), "--save-state", path("s.chunk"), "--png",
          path("editor.png")},
         "cannot write " + path("no-such-folder/r.json") + ": the folder " +
             path("no-such-folder") + " does not exist"},
        {{"--save-state", path("no-such-folder/s.chunk"), "--report", path("r.json")},
         "cannot write " + path("no-such-folder/s.chunk")},
    };
    for (const Case& c : cases)
    {
        const RunResult result =
            host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, c.options));
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
    }

    // The report's move fails last (a folder took its name during the render, after the
    // outputs were checked): the audio it would have replaced is put back and the new saved
    // state removed.
    WriteWav(path("out.wav"), MakeAudio(1, 10, 48000, 8), WavEncoding::Pcm16);
    // A recording already stands under the output's name, so the test can see whether the old
    // content comes back.
    const std::string before = ReadTextFile(path("out.wav"));
    // The pause holds back the companion's result, which leaves time to put a folder in the
    // report's place while the render is waiting.
    startCompanion({"--job-pause", "1500"});
    ChildProcess render;
    // Started as a child process, since host() would return only after the render has ended, too
    // late to interfere.
    ASSERT_TRUE(
        render.start(kHostProgram,
                     Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                           "--save-state", path("s.chunk"), "--report", path("report.json")},
                          kToolSettings),
                     mEnvironment, OutputFiles{path("run.out"), path("run.err")}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // This mark exists while a request is sent and not yet answered. By then the host has already
    // checked its outputs, so the folder made next is not noticed until the end. The index is 0
    // because no other exchange file is in use.
    while (!fs::exists(mExchangeFolder / "Calvento_interface_0.pending"))
    {
        ASSERT_TRUE(render.running()) << ReadTextFile(path("run.err"));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fs::create_directory(path("report.json"));
    // The file inside keeps the folder from being empty, so it cannot simply be removed to make
    // room for the report.
    std::ofstream(path("report.json/inside")) << "x";
    RunResult result;
    // Filled in by hand from the child's exit code and error file, to take the place of what
    // host() would have returned.
    result.exitCode = render.wait(std::chrono::seconds(60));
    result.err = ReadTextFile(path("run.err"));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("undone: removed " + path("s.chunk") + ", put the previous " +
                              path("out.wav") + " back"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(ReadTextFile(path("out.wav")), before);
    // The report.json in this list is the folder made by the test. The saved state must be gone,
    // though it had been written.
    EXPECT_EQ(strayFiles({"in.wav", "out.wav", "report.json"}), std::vector<std::string>{});
}

TEST_F(HostEndToEnd, AnInputCutShortIsNamedAndWhatItHoldsIsRendered)
{
    startCompanion();
    const Audio input = MakeAudio(1, 4000, 48000, 9);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    // What is left after taking off the 4000 frames of 4 bytes each, 16000 bytes, is everything in
    // front of the samples.
    const uintmax_t header = fs::file_size(path("in.wav")) - 4000 * sizeof(float);
    // The file now ends 10003 bytes into its audio: 2500 whole frames and 3 of the 4 bytes of the
    // next. The header still promises 4000 frames.
    fs::resize_file(path("in.wav"), header + 2500 * sizeof(float) + 3); // a frame cut too
    const RunResult result = host(Join({"--plugin", kBundle, "render", path("in.wav"),
                                        path("out.wav"), "--report", path("report.json")},
                                       kToolSettings));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("calvento-host: warning: " + path("in.wav") +
                              " ends before the length its header gives: 2500 of 4000 frames"),
              std::string::npos)
        << result.err;
    // The incomplete frame does not count, so the processing is expected on the first 2500 samples
    // only.
    const std::vector<float> present(input.samples.begin(), input.samples.begin() + 2500);
    EXPECT_EQ(ReadWav(path("out.wav")).samples,
              CompanionResult(present, 48000, kToolsOn, kPresets));
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"frames\": 2500,\n  \"inputTruncated\": true,\n  "
                          "\"inputDeclaredFrames\": 4000,"),
              std::string::npos)
        << report;
    EXPECT_EQ(Count(report, "\"comm\": 5,"), 1u) << report;

    // A whole file says so too, and gets no warning.
    WriteWav(path("whole.wav"), input, WavEncoding::Float32);
    const RunResult whole = host({"--plugin", kBundle, "render", path("whole.wav"), path("out.wav"),
                                  "--report", path("report.json")});
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    EXPECT_NE(ReadTextFile(path("report.json")).find("\"inputTruncated\": false,"),
              std::string::npos);
}

// The index whose exchange file is marked in flight (a request sent, not yet answered), or -1.
int InFlightIndex(const fs::path& folder)
{
    // Tries the indexes from 0 to 63 in turn, so the lowest one wins when several marks are there.
    // Only the mark is looked for, not the audio file beside it.
    for (int index = 0; index < 64; ++index)
        if (fs::exists(folder / ("Calvento_interface_" + std::to_string(index) + ".pending")))
            return index;
    return -1;
}

// A render abandoned while the companion still works on its file (interrupted, or its host
// killed) never hands its result to the next render: a render of another file of the same
// length started at once gets its own audio processed. The companion here works one job at a
// time and slowly, so it writes the first render's result after the second has begun.
TEST_F(HostEndToEnd, AnAbandonedRenderNeverGivesItsResultToTheNext)
{
    // Both files have the same length, so a result from the wrong one could not be recognised by
    // its size, only by its samples.
    constexpr int kFrames = 24000;
    const Audio first = MakeAudio(1, kFrames, 48000, 31);
    const Audio second = MakeAudio(1, kFrames, 48000, 32);
    WriteWav(path("first.wav"), first, WavEncoding::Float32);
    WriteWav(path("second.wav"), second, WavEncoding::Float32);
    const std::vector<float> expected = CompanionResult(second.samples, 48000, kToolsOn, kPresets);
    // Without this difference between the two results, the test could not tell whose audio came
    // back.
    ASSERT_NE(expected, CompanionResult(first.samples, 48000, kToolsOn, kPresets));

    // A companion that finishes an abandoned job (as the real one may), and the reference
    // companion's own way, which gives it up.
    struct Case
    {
        // How the first render is ended: "kill" gives the host no chance to clean up, while SIGINT
        // lets it end by itself.
        std::string end;
        bool companionKeepsTheJob;
    };
    const std::vector<Case> cases =
        kWindows ? std::vector<Case>{{"kill", true}, {"kill", false}}
                 : std::vector<Case>{{"SIGINT", true}, {"kill", true}, {"kill", false}};
    for (const Case& c : cases)
    {
        const std::string& end = c.end;
        SCOPED_TRACE(end + (c.companionKeepsTheJob ? ", the job kept" : ", the job given up"));
        // With a pause of 4 seconds for each job, the second render starts while the first job is
        // still under way.
        startCompanion(c.companionKeepsTheJob ? std::vector<std::string>{"--job-pause", "4000",
                                                                         "--keep-abandoned-jobs"}
                                              : std::vector<std::string>{"--job-pause", "4000"});
        ChildProcess abandoned;
        ASSERT_TRUE(abandoned.start(
            kHostProgram,
            Join({"--plugin", kBundle, "render", path("first.wav"), path("first-out.wav")},
                 kToolSettings),
            mEnvironment, OutputFiles{path("run1.out"), path("run1.err")}))
            << abandoned.error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Ending the host before its request has gone out would leave no abandoned job, so the
        // test waits for the mark first.
        while (InFlightIndex(mExchangeFolder) < 0)
        {
            ASSERT_TRUE(abandoned.running()) << ReadTextFile(path("run1.err"));
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no request was sent";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The companion takes the request and reads the audio before the host goes.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (end == "kill")
        {
            abandoned.kill();
        }
        else
        {
            abandoned.interrupt();
            // 130 is 128 plus 2, the number of SIGINT.
            EXPECT_EQ(abandoned.wait(std::chrono::seconds(30)), 130);
        }

        const RunResult next = host(Join({"--plugin", kBundle, "render", path("second.wav"),
                                          path("second-out.wav"), "--report", path("report.json")},
                                         kToolSettings));
        EXPECT_EQ(next.exitCode, 0) << next.err;
        const Audio out = ReadWav(path("second-out.wav"));
        // The loop below reads both lists by the same index, so the lengths have to agree before
        // it starts.
        ASSERT_EQ(out.samples.size(), expected.size());
        // Counting the differences keeps a failure's message short, where comparing the lists
        // could print thousands of numbers.
        size_t wrong = 0;
        for (size_t i = 0; i < expected.size(); ++i)
            wrong += out.samples[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(wrong, 0u) << "samples that are not the second file's processing";
        EXPECT_FALSE(fs::exists(path("first-out.wav")));

        // What stays in the folder is the abandoned job's file and mark only: the finished
        // render removed its exchange file.
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(mExchangeFolder))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        const int index = InFlightIndex(mExchangeFolder);
        const std::string stem = "Calvento_interface_" + std::to_string(index);
        // Sorted, the mark comes before the audio because ".pending" is less than ".wav". The
        // second render took another index, and nothing of that one may be left.
        EXPECT_EQ(left, (std::vector<std::string>{stem + ".pending", stem + ".wav"}));
        mCompanion.stop();
        // The reference companion gives the abandoned job up rather than write its result.
        const std::string log = ReadTextFile(path("companion.err"));
        // Compares two truth values: the message has to be in the log when the job was given up
        // and must be absent when it was kept.
        EXPECT_EQ(log.find("refused a request: the client went away") != std::string::npos,
                  !c.companionKeepsTheJob)
            << log;
        // The next case waits for a mark to appear, and an old one would end that wait before its
        // own request was sent.
        for (const std::string& name : left)
            fs::remove(mExchangeFolder / name);
    }
}

#ifndef _WIN32
// The index of an exchange file whose lock file is there, or -1.
int LockedIndex(const fs::path& folder)
{
    // Finds the lowest index that is claimed. The lock appears before the request is sent, so this
    // shows a render at an earlier stage than InFlightIndex does.
    for (int index = 0; index < 64; ++index)
        if (fs::exists(folder / ("Calvento_interface_" + std::to_string(index) + ".lock")))
            return index;
    return -1;
}

// The data size in the header of exchange file `index`, 0 while it is being written.
uint32_t ExchangeDataSize(const fs::path& folder, int index)
{
    std::ifstream file(folder / ("Calvento_interface_" + std::to_string(index) + ".wav"),
                       std::ios::binary);
    unsigned char size[4] = {};
    // The size is read from bytes 40 to 43, lowest byte first. 48000 frames of 4 bytes are 192000,
    // or 0x02EE00, stored as 00 EE 02 00. A missing or too short file puts the stream in a failed
    // state, and the result is then 0.
    file.seekg(40);
    file.read(reinterpret_cast<char*>(size), 4);
    return file ? static_cast<uint32_t>(size[0] | size[1] << 8 | size[2] << 16 | size[3] << 24) : 0;
}

// A render interrupted in its analysis pass, or while the plug-in waits for the companion
// (which never answers, or answers slowly), ends with 128 + the first signal's number and
// leaves nothing behind: no output, no temporary file, no lock file of the exchange-file claim.
TEST_F(HostEndToEnd, AnInterruptedRenderLeavesNothingBehind)
{
    constexpr int kFrames = 48000;
    struct Case
    {
        // Sent in this order. The first one decides the exit status and the name in the message,
        // even if another follows.
        std::vector<int> signals;
        std::vector<std::string> companion;
        int channels;
        bool atRequest; // signalled once the exchange file is complete and the request sent
        // 128 plus the first signal's number: 130 for SIGINT, which is 2, and 143 for SIGTERM,
        // which is 15.
        int status;
        const char* name;
    };
    // The first case signals as soon as the exchange file is claimed, the others only when the
    // companion has the request. The third sends both signals, and the last has a companion that
    // does answer, but in small pieces with pauses.
    const std::vector<Case> cases = {
        {{SIGINT}, {"--fault", "silent"}, 1, false, 130, "SIGINT"},
        {{SIGINT}, {"--fault", "silent"}, 2, true, 130, "SIGINT"},
        {{SIGTERM, SIGINT}, {"--fault", "silent"}, 2, true, 143, "SIGTERM"},
        {{SIGTERM},
         {"--fault", "slow", "--slow-piece", "4", "--slow-pause", "20"},
         2,
         true,
         143,
         "SIGTERM"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.companion) + " " + c.name);
        startCompanion(c.companion);
        WriteWav(path("in.wav"), MakeAudio(c.channels, kFrames, 48000, 10), WavEncoding::Pcm24);
        ChildProcess render;
        ASSERT_TRUE(render.start(kHostProgram,
                                 {"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                  "--report", path("report.json"), "--save-state", path("s.chunk")},
                                 mEnvironment, OutputFiles{path("run.out"), path("run.err")}))
            << render.error();
        // The plug-in holds its claim from the analysis pass on, the handlers are installed.
        // (An index left by an earlier case whose companion never answered stays out of use.)
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Waits for the claim, and in the later cases also for a data size of 48000 * 4 = 192000
        // bytes, which means that the exchange file is complete. If the lock is gone between the
        // two looks, the index is -1, no such file exists and the size reads as 0, so the loop
        // just goes on.
        while (LockedIndex(mExchangeFolder) < 0 ||
               (c.atRequest && ExchangeDataSize(mExchangeFolder, LockedIndex(mExchangeFolder)) !=
                                   kFrames * sizeof(float)))
        {
            ASSERT_TRUE(render.running()) << ReadTextFile(path("run.err"));
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the render claims no file";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (size_t i = 0; i < c.signals.size(); ++i)
        {
            // Two signals pending at once are delivered lowest number first (SIGINT before
            // SIGTERM), so the second request goes out once the first has had time to land.
            if (i > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (c.signals[i] == SIGINT)
                render.interrupt();
            else
                render.requestStop();
        }
        // A host that ignored the signal while waiting for the silent companion would be caught by
        // this limit.
        EXPECT_EQ(render.wait(std::chrono::seconds(60)), c.status);
        const std::string err = ReadTextFile(path("run.err"));
        EXPECT_NE(err.find(std::string("calvento-host: interrupted by ") + c.name),
                  std::string::npos)
            << err;
        // What goes and what stays, and why.
        EXPECT_NE(err.find("its own temporary files were removed and nothing was written; when "
                           "the companion had been sent the audio, the plug-in's exchange file "
                           "and its in-flight mark stay"),
                  std::string::npos)
            << err;
        // The audio, the report and the saved state were all asked for, and none of them may
        // exist.
        EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
        // A lock left behind would keep its index claimed for later renders. The audio and its
        // mark are allowed to stay, as the message says.
        for (const auto& entry : fs::directory_iterator(mExchangeFolder))
            EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
        // The next case needs a companion with other arguments on the same port.
        mCompanion.stop();
    }
}
#endif

#ifndef _WIN32
// Formats beyond WAV come through libsndfile: an AIFF file stays an AIFF file.
// OUT's extension chooses the container, the sample format kept where it fits; an audio
// extension this build cannot write is a usage error (one line, nothing written).
TEST_F(HostEndToEnd, TheOutputsContainerFollowsItsExtension)
{
    WriteWav(path("in.wav"), MakeAudio(2, 4800, 48000, 21), WavEncoding::Pcm24);
    startCompanion();
    const std::vector<std::string> tools = {"--tool", "Gain=-6 dB"};
    RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav")}, tools));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The built-in writer's result is the yardstick for the other containers.
    const Audio reference = ReadWav(path("out.wav"));
    struct Case
    {
        const char* name;
        const char* description; // the start of the output's description
    };
    // The extension in capitals has to be recognised as WAV too.
    std::vector<Case> cases = {{"out.WAV", "WAV, Signed 24 bit PCM"}};
    if (!kWindows)
    {
        cases.push_back({"out.flac", "FLAC, Signed 24 bit PCM"});
        cases.push_back({"out.aif", "AIFF, Signed 24 bit PCM"});
        cases.push_back({"out.aiff", "AIFF, Signed 24 bit PCM"});
    }
    for (const Case& c : cases)
    {
        result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path(c.name)}, tools));
        ASSERT_EQ(result.exitCode, 0) << c.name << ": " << result.err;
        std::string error;
        auto reader = host::OpenAudioReader(path(c.name), error);
        ASSERT_NE(reader, nullptr) << error;
        EXPECT_EQ(reader->info().description, c.description) << c.name;
        // One stereo frame more than the render has. Asking for 4801 frames and getting 4800 shows
        // that the file ends there and is not longer.
        std::vector<float> samples(reference.samples.size() + 2);
        EXPECT_EQ(reader->read(samples.data(), 4801, error), 4800);
        samples.resize(reference.samples.size());
        // libsndfile's writers of other containers round 24-bit samples their own way: within
        // two steps of the built-in WAV writer's.
        float worst = 0.0f;
        for (size_t i = 0; i < samples.size(); ++i)
            worst = std::max(worst, std::fabs(samples[i] - reference.samples[i]));
        // A 24-bit sample has 8388608 steps for the range from 0 to 1, so this allows a difference
        // of two steps.
        EXPECT_LE(worst, 2.0f / 8388608.0f) << c.name;
    }
    for (const char* name : {"out.m4a", kWindows ? "out.flac" : "out.opus"})
    {
        result = host(Join({"--plugin", kBundle, "render", path("in.wav"), path(name)}, tools));
        EXPECT_EQ(result.exitCode, 2) << result.err;
        // The error text of the library or the system must not add lines of its own.
        EXPECT_EQ(Count(result.err, "\n"), 1u) << result.err; // one line, also on Windows
        // Skips the four characters of "out." to get the bare extension, so "out.m4a" is expected
        // as ".m4a" in the message.
        EXPECT_NE(result.err.find(std::string("calvento-host: cannot write .") + (name + 4) +
                                  " files: this"),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(path(name)));
    }
}

TEST_F(HostEndToEnd, NativeBuildKeepsOtherFormats)
{
    // Half a second at 32000 Hz is 16000 frames in two channels, each with its own pitch. The rate
    // differs from the 48000 Hz that most tests use.
    const RunResult made = RunProgram("/usr/bin/sox",
                                      {"-n", "-r", "32000", "-c", "2", "-b", "24", path("in.aiff"),
                                       "synth", "0.5", "sine", "300", "sine", "500"},
                                      {}, mDir.string());
    if (made.exitCode != 0)
        GTEST_SKIP() << "sox is not installed";
    const RunResult result = host({"--plugin", kBundle, "render", path("in.aiff"), path("out.aiff"),
                                   "--report", path("report.json"), "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"format\": \"AIFF, Signed 24 bit PCM\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"sampleRate\": 32000,"), std::string::npos);
    std::string error;
    auto in = host::OpenAudioReader(path("in.aiff"), error);
    auto out = host::OpenAudioReader(path("out.aiff"), error);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr) << error;
    // The format number covers container and encoding together, so it has to be the same as the
    // input's.
    EXPECT_EQ(out->info().format, in->info().format);
    EXPECT_EQ(out->info().frames, 16000);
    // Sized in samples, two for each of the 16000 frames, whereas the reads below count in frames.
    std::vector<float> a(2 * 16000), b(2 * 16000);
    EXPECT_EQ(in->read(a.data(), 16000, error), 16000);
    EXPECT_EQ(out->read(b.data(), 16000, error), 16000);
    // No companion is running, so the audio went through unprocessed, and writing it in its own
    // format must not change a single sample.
    EXPECT_EQ(a, b);
}
#endif

} // namespace
} // namespace calvento::test
