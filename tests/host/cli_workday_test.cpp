// A working day on the command line, end to end: calvento-host with the real plug-in bundle and
// the reference companion as its own program on port 51121 (the tests hold the
// "companion_port" lock). Version lines, names typed loosely, the band's limit, folders and
// many files, what a run says it did. The same tests run natively and under Wine.

#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"
#include "tests/host/HostProgramTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

std::string WithoutReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// `seconds` of a sine in every channel, as 16-bit PCM.
void WriteTone(const std::string& path, int channels, int sampleRate, double seconds)
{
    host::AudioInfo info;
    info.sampleRate = sampleRate;
    info.channels = channels;
    info.format = static_cast<int>(host::WavEncoding::Pcm16);
    std::vector<float> samples;
    const int64_t frames = static_cast<int64_t>(seconds * sampleRate);
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(
                0.4 * std::sin(2.0 * 3.14159265358979 * 440.0 * (c + 1) * f / sampleRate)));
    std::string error;
    auto writer = host::WavWriter::create(path, info, error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(samples.data(), frames, error)) << error;
    ASSERT_TRUE(writer->close(error)) << error;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

class CliWorkday : public HostProgramTest
{
};

TEST_F(CliWorkday, VersionIsOneLineAndTheDetailsAreAskedFor)
{
    const RunResult plain = RunProgram(kHostProgram, {"--version"}, mEnvironment, mDir.string());
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(WithoutReturns(plain.out), "calvento-host 1.0.0\n");
    const RunResult verbose =
        RunProgram(kHostProgram, {"--version", "--verbose"}, mEnvironment, mDir.string());
    EXPECT_EQ(verbose.exitCode, 0);
    EXPECT_EQ(WithoutReturns(verbose.out).rfind("calvento-host 1.0.0\nAudio files:", 0), 0u)
        << verbose.out;
    const RunResult stray = host({"tools", "--verbose"});
    EXPECT_EQ(stray.exitCode, 2);
    EXPECT_NE(stray.err.find("--verbose applies only with --version"), std::string::npos)
        << stray.err;

    const RunResult companion =
        RunProgram(kCompanionProgram, {"--version"}, mEnvironment, mDir.string());
    EXPECT_EQ(companion.exitCode, 0);
    EXPECT_EQ(WithoutReturns(companion.out), "reference-companion 1.0.0\n");
    const RunResult help = RunProgram(kCompanionProgram, {"-h"}, mEnvironment, mDir.string());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--version"), std::string::npos) << help.out;
}

// A mistyped command or check name is answered with the close one.
TEST_F(CliWorkday, MistypedHelpTopicsAndChecksNameTheCloseOne)
{
    const struct
    {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"help", "rendr"},
         "calvento-host: help: no command named \"rendr\" (did you mean render?); see "
         "'calvento-host --help'\n"},
        {{"validate", "--only", "rendr"},
         "calvento-host: --only rendr: no such check (did you mean render?); the checks are "
         "load, description, parameters, state, editor, render, threads; see 'calvento-host "
         "validate --help'\n"},
    };
    for (const auto& c : cases)
    {
        const RunResult result = host(c.args);
        EXPECT_EQ(result.exitCode, 2) << c.args[0];
        EXPECT_EQ(WithoutReturns(result.err), c.line);
    }
}

// "Gain = -6 dB" and "gain=-6 DB" are the one tool and preset; "-6dB" is named as the close
// preset, and nothing is written.
TEST_F(CliWorkday, PresetsAreFoundByNearName)
{
    startCompanion();
    WriteTone(path("in.wav"), 2, 48000, 0.2);
    const RunResult exact =
        host({"render", path("in.wav"), path("exact.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    for (const char* loose : {"Gain = -6 dB", " gain=-6 DB "})
    {
        const RunResult result =
            host({"render", path("in.wav"), path("loose.wav"), "--tool", loose});
        ASSERT_EQ(result.exitCode, 0) << loose << "\n" << result.err;
        EXPECT_EQ(FileBytes(path("loose.wav")), FileBytes(path("exact.wav"))) << loose;
        fs::remove(path("loose.wav"));
    }
    const struct
    {
        std::string tool;
        std::string hint;
    } wrong[] = {
        {"Gain=-6dB", "no preset of that name (did you mean \"-6 dB\"?); it offers \"-12 dB\""},
        {"Gain=-6 db x", "(did you mean \"-6 dB\"?)"},
        {"Gian=-6 dB", "no tool of that name (did you mean \"Gain\"?)"},
    };
    for (const auto& c : wrong)
    {
        const RunResult result =
            host({"render", path("in.wav"), path("wrong.wav"), "--tool", c.tool});
        EXPECT_EQ(result.exitCode, 2) << c.tool;
        EXPECT_NE(result.err.find(c.hint), std::string::npos) << result.err;
        EXPECT_FALSE(fs::exists(path("wrong.wav")));
    }
}

// A band past what the editor keeps says which limit applied: half the file's rate, or the
// companion's highest frequency.
TEST_F(CliWorkday, TheBandsLimitIsNamed)
{
    std::ofstream(path("answer.txt"), std::ios::binary)
        << "{\"version\":\"1.0\",\"tools\":[\"Gain\"],\"presets\":[[\"-6 dB\"]],\"rangeMax\":"
           "16000}";
    startCompanion();
    WriteTone(path("in.wav"), 1, 8000, 0.1);
    RunResult result =
        host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain", "--band", "200:30000"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("the editor kept 200:4000 (the band ends at 4000 Hz, half the "
                              "sample rate of 8000 Hz)"),
              std::string::npos)
        << result.err;
    mCompanion.stop();
    startCompanion({"--parameters-answer", path("answer.txt")});
    WriteTone(path("in48.wav"), 1, 48000, 0.1);
    result = host(
        {"render", path("in48.wav"), path("out.wav"), "--tool", "Gain", "--band", "200:30000"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("the editor kept 200:16000 (the band ends at 16000 Hz, the "
                              "companion's highest frequency)"),
              std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

// A companion that never answers holds the render no longer than --timeout: it ends with
// exit 1, says why, and leaves nothing behind.
TEST_F(CliWorkday, TimeoutBoundsTheWaitForTheCompanion)
{
    startCompanion({"--fault", "silent"});
    WriteTone(path("in.wav"), 2, 48000, 0.2);
    const auto start = std::chrono::steady_clock::now();
    const RunResult result = host(
        {"render", path("in.wav"), path("out.wav"), "--timeout", "2", "--report", path("r.json")});
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(WithoutReturns(result.err)
                  .find("calvento-host: the companion application did not answer within 2 s "
                        "(--timeout 2): the render was abandoned"),
              std::string::npos)
        << result.err;
    // The editor's query waits its own 5 seconds; the render's request is not waited on for
    // the plug-in's 10 minutes.
    EXPECT_LT(took, 120.0);
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(mDir))
    {
        const std::string name = entry.path().filename().string();
        if (name.rfind("run", 0) != 0) // the programs' own output
            left.push_back(name);
    }
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected = {"companion.err", "companion.out", "in.wav"};
    if (!kWindows)
        expected.insert(expected.begin() + 2, "home");
    EXPECT_EQ(left, expected);

    const RunResult zero = host({"render", path("in.wav"), path("out.wav"), "--timeout", "0"});
    EXPECT_EQ(zero.exitCode, 2);
    EXPECT_NE(zero.err.find("--timeout needs a whole number of seconds from 1 to 172800"),
              std::string::npos)
        << zero.err;
}

// Each build writes what its list says and refuses any other extension with that list.
TEST_F(CliWorkday, FormatsAreWhatTheListSays)
{
    startCompanion();
    WriteTone(path("in.wav"), 2, 48000, 0.1);
    const RunResult verbose = host({"--version", "--verbose"});
    std::vector<std::pair<std::string, std::string>> written = {{"out.bwf", "WAV, "}};
    if (!kWindows)
    {
        written.push_back({"out.w64", "W64, Signed 16 bit PCM"});
        written.push_back({"out.caf", "CAF, Signed 16 bit PCM"});
        written.push_back({"out.rf64", "RF64, Signed 16 bit PCM"});
        EXPECT_NE(WithoutReturns(verbose.out).find("WAV (.wav), W64\n(.w64), RF64 (.rf64)"),
                  std::string::npos)
            << verbose.out;
    }
    for (const auto& [name, description] : written)
    {
        const RunResult result =
            host({"render", path("in.wav"), path(name), "--tool", "Gain=-6 dB", "--quiet"});
        ASSERT_EQ(result.exitCode, 0) << name << ": " << result.err;
        std::string error;
        auto reader = host::OpenAudioReader(path(name), error);
        ASSERT_NE(reader, nullptr) << name << ": " << error;
        EXPECT_EQ(reader->info().description.rfind(description, 0), 0u)
            << name << ": " << reader->info().description;
        EXPECT_EQ(reader->info().frames, 4800);
    }
    for (const char* name : {"out.txt", "out.m4a"})
    {
        const RunResult result =
            host({"render", path("in.wav"), path(name), "--tool", "Gain=-6 dB"});
        EXPECT_EQ(result.exitCode, 2) << name;
        const std::string list = kWindows ? "this Windows build writes WAV (.wav, .bwf) only"
                                          : "this build writes WAV (.wav), W64 (.w64)";
        EXPECT_NE(result.err.find(std::string("cannot write .") + (name + 4) + " files: " + list),
                  std::string::npos)
            << result.err;
        EXPECT_FALSE(fs::exists(path(name)));
    }
}

#ifndef _WIN32
// MP3 and Ogg Vorbis are written where the list says so, and read back: a lossy input gives a
// float WAV output (not the lossy samples in a WAV file, which libsndfile cannot write), and
// encoding lossy again is warned about.
TEST_F(CliWorkday, LossyFilesAreWrittenAndReadBack)
{
    startCompanion();
    WriteTone(path("in.wav"), 2, 48000, 0.2);
    const std::string list = WithoutReturns(host({"--version", "--verbose"}).out);
    for (const std::string kind : {"MP3", "Ogg"})
    {
        const std::string extension = kind == "MP3" ? ".mp3" : ".ogg";
        if (list.find(extension + ")") == std::string::npos)
            continue; // this libsndfile does not write it, and the list says so
        const std::string lossy = path("out" + extension);
        RunResult result = host({"render", path("in.wav"), lossy, "--tool", "Gain=-6 dB"});
        ASSERT_EQ(result.exitCode, 0) << kind << ": " << result.err;
        EXPECT_NE(result.err.find("note: the output is " + kind), std::string::npos) << result.err;
        std::string error;
        auto written = host::OpenAudioReader(lossy, error);
        ASSERT_NE(written, nullptr) << kind << ": " << error;
        EXPECT_EQ(written->info().description.rfind(kind, 0), 0u) << written->info().description;

        const std::string back = path("back-" + kind + ".wav");
        result = host({"render", lossy, back, "--tool", "Gain=-6 dB"});
        ASSERT_EQ(result.exitCode, 0) << kind << ": " << result.err;
        EXPECT_NE(result.err.find("note: the output is WAV, 32 bit float, as this build writes "
                                  "no "),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(result.err.find("lossy"), std::string::npos) << result.err;
        auto wav = host::OpenAudioReader(back, error);
        ASSERT_NE(wav, nullptr) << kind << ": " << error;
        EXPECT_EQ(wav->info().description, "WAV, 32 bit float");
        EXPECT_EQ(wav->info().frames, written->info().frames);

        result = host({"render", lossy, path("again" + extension), "--tool", "Gain=-6 dB"});
        ASSERT_EQ(result.exitCode, 0) << kind << ": " << result.err;
        EXPECT_NE(result.err.find("warning: the input is lossy and the output is encoded lossy "
                                  "again"),
                  std::string::npos)
            << result.err;
    }
}
#endif

// A float output carries the conventional header: an 18-byte format chunk ending in its
// extension size, and a fact chunk with the frame count; sox reads it without a warning.
TEST_F(CliWorkday, AFloatOutputHasTheHeaderOtherProgramsExpect)
{
    startCompanion();
    host::AudioInfo info;
    info.sampleRate = 48000;
    info.channels = 1;
    info.format = static_cast<int>(host::WavEncoding::Float32);
    const std::vector<float> samples(4800, 0.25f);
    std::string error;
    auto writer = host::WavWriter::create(path("in.wav"), info, error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(samples.data(), 4800, error)) << error;
    ASSERT_TRUE(writer->close(error)) << error;
    const RunResult result =
        host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain=-6 dB", "--quiet"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string bytes = FileBytes(path("out.wav"));
    // fmt : size 18, format 3 (float), the extension size 0; then fact: size 4, 4800 frames.
    EXPECT_EQ(bytes.substr(12, 8), std::string("fmt \x12\0\0\0", 8));
    EXPECT_EQ(bytes.substr(20, 2), std::string("\x03\0", 2));
    EXPECT_EQ(bytes.substr(36, 14), std::string("\0\0fact\x04\0\0\0\xc0\x12\0\0", 14));
    if (kWindows)
        return;
    if (!fs::exists("/usr/bin/sox"))
        GTEST_SKIP() << "sox is not installed";
    const RunResult sox = RunProgram("/usr/bin/sox", {path("out.wav"), "-n"}, {}, mDir.string());
    EXPECT_EQ(sox.exitCode, 0);
    EXPECT_EQ(sox.err, "");
}

// '-' is not taken for audio (a render reads its input twice): one line says so, and the help
// says it too.
TEST_F(CliWorkday, StandardStreamsAreNotTakenForAudio)
{
    WriteTone(path("in.wav"), 1, 48000, 0.1);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"render", "-", path("out.wav")},
          {"render", path("in.wav"), "-"}})
    {
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 2) << args[1];
        EXPECT_EQ(WithoutReturns(result.err),
                  "calvento-host: render reads and writes files, not standard input or output; "
                  "see 'calvento-host render --help'\n");
        EXPECT_EQ(result.out, "");
    }
    // The help is wrapped to the terminal's width: its words are compared.
    std::string help;
    for (const char c : run({"help", "render"}).out)
        if (!std::isspace(static_cast<unsigned char>(c)) || (!help.empty() && help.back() != ' '))
            help += std::isspace(static_cast<unsigned char>(c)) ? ' ' : c;
    EXPECT_NE(help.find("'-' (standard input or output) is not taken for audio"), std::string::npos)
        << help;
}

// The report names the tools, presets and band that ran: `--tool Gain` without a preset
// runs the tool's first one, and says so.
TEST_F(CliWorkday, TheReportNamesWhatRan)
{
    startCompanion();
    WriteTone(path("in.wav"), 1, 48000, 0.1);
    const RunResult result = host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain",
                                   "--tool", "Polarity", "--band", "200:4000", "--report", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string report = WithoutReturns(result.out);
    EXPECT_NE(report.find("\"ran\": {\n    \"tools\": [\n      {\n        \"number\": 2,\n"
                          "        \"name\": \"Gain\",\n        \"preset\": 0,\n"
                          "        \"presetName\": \"-12 dB\"\n      },\n      {\n"
                          "        \"number\": 3,\n        \"name\": \"Polarity\",\n"
                          "        \"preset\": 0,\n        \"presetName\": \"Invert\"\n"
                          "      }\n    ],\n    \"band\": {\n      \"low\": 200,\n"
                          "      \"high\": 4000\n    }\n  },"),
              std::string::npos)
        << report;
    // Channels are numbered as the terminal numbers them.
    EXPECT_NE(report.find("\"channels\": [\n    {\n      \"channel\": 1,"), std::string::npos)
        << report;
}

// Each channel's levels before and after are in the report, numbered as on the terminal.
TEST_F(CliWorkday, TheReportGivesEachChannelsLevels)
{
    startCompanion();
    WriteTone(path("in.wav"), 2, 48000, 0.1);
    const RunResult result =
        host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain=-6 dB", "--report", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string report = WithoutReturns(result.out);
    for (const char* channel : {"\"channel\": 1,", "\"channel\": 2,"})
    {
        const size_t at = report.find(channel);
        ASSERT_NE(at, std::string::npos) << report;
        const size_t levels = report.find("\"levels\": {", at);
        ASSERT_NE(levels, std::string::npos) << report;
        EXPECT_NE(report.find("\"inputPeak\": -8,", levels), std::string::npos) << report;
        EXPECT_NE(report.find("\"outputPeak\": -14,", levels), std::string::npos) << report;
    }
}

// Under --out-dir the band is kept per file within that file's own limit, whatever the order
// of the inputs, and each file's line names it; a band wholly above a file's limit fails that
// file alone.
TEST_F(CliWorkday, SeveralFilesTakeTheBandWithinTheirOwnLimit)
{
    startCompanion();
    WriteTone(path("high.wav"), 1, 96000, 0.1);
    WriteTone(path("low.wav"), 1, 44100, 0.1);
    fs::create_directories(mDir / "out");
    for (const std::vector<std::string>& order :
         {std::vector<std::string>{"high.wav", "low.wav"}, {"low.wav", "high.wav"}})
    {
        std::vector<std::string> args = {"render", "--out-dir", path("out"), "--tool",      "Gain",
                                         "--band", "200:30000", "--report",  path("r.json")};
        for (const std::string& name : order)
            args.push_back(path(name));
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 0) << order[0] << " first\n" << result.err;
        const std::string report = WithoutReturns(ReadTextFile(path("r.json")));
        const size_t high = report.find("high.wav\",\n      \"output\"");
        const size_t low = report.find("low.wav\",\n      \"output\"");
        ASSERT_NE(high, std::string::npos) << report;
        ASSERT_NE(low, std::string::npos) << report;
        EXPECT_NE(report.find("\"high\": 30000", high), std::string::npos);
        EXPECT_NE(report.find("\"high\": 22050", low), std::string::npos) << report;
        // Each file's line says the band it ran with.
        const std::string out = WithoutReturns(result.out);
        EXPECT_NE(out.find("/high.wav: processed with Gain \"-12 dB\", band 200 to 30000 Hz\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("/low.wav: processed with Gain \"-12 dB\", band 200 to 22050 Hz\n"),
                  std::string::npos)
            << out;
        fs::remove_all(mDir / "out");
        fs::create_directories(mDir / "out");
    }
    const RunResult above = host({"render", "--out-dir", path("out"), "--tool", "Gain", "--band",
                                  "23000:30000", path("low.wav"), path("high.wav")});
    EXPECT_EQ(above.exitCode, 1);
    EXPECT_NE(WithoutReturns(above.out).find(
                  "failed: the band 23000:30000 lies above this file's limit of 22050 Hz "
                  "(half its sample rate)"),
              std::string::npos)
        << above.out;
    EXPECT_FALSE(fs::exists(mDir / "out" / "low.wav"));
    EXPECT_TRUE(fs::exists(mDir / "out" / "high.wav"));

    const RunResult missing =
        host({"render", "--out-dir", path("nodir"), "--tool", "Gain", path("low.wav")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("the folder " + path("nodir") + " does not exist"),
              std::string::npos)
        << missing.err;
}

// A folder given to --out-dir contributes its audio files, in the order of their names.
TEST_F(CliWorkday, AFolderOfTakesIsRenderedIntoAnother)
{
    startCompanion();
    fs::create_directories(mDir / "takes" / "sub");
    fs::create_directories(mDir / "out");
    WriteTone(path("takes/b.wav"), 1, 48000, 0.1);
    WriteTone(path("takes/a.wav"), 2, 44100, 0.1);
    WriteTone(path("takes/sub/c.wav"), 1, 48000, 0.1);
    std::ofstream(path("takes/notes.txt")) << "not audio";
    const RunResult result =
        host({"render", "--out-dir", path("out"), path("takes"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string a = (fs::path(path("takes")) / "a.wav").u8string();
    const std::string b = (fs::path(path("takes")) / "b.wav").u8string();
    EXPECT_EQ(WithoutReturns(result.out),
              a + " -> " + path("out") + "/a.wav: processed with Gain \"-6 dB\"\n" + b + " -> " +
                  path("out") + "/b.wav: processed with Gain \"-6 dB\"\n");
    EXPECT_FALSE(fs::exists(mDir / "out" / "notes.txt"));
    EXPECT_FALSE(fs::exists(mDir / "out" / "c.wav"));

    fs::create_directories(mDir / "empty");
    const RunResult empty = host({"render", "--out-dir", path("out"), path("empty")});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_NE(empty.err.find("the folder " + path("empty") + " holds no audio files"),
              std::string::npos)
        << empty.err;
}

// --in-place takes several files: each is replaced by its processed audio once it is done,
// and one whose audio passed through is left as it was.
TEST_F(CliWorkday, SeveralRecordingsAreReplacedInPlaceOnlyWhenProcessed)
{
    WriteTone(path("one.wav"), 1, 48000, 0.1);
    WriteTone(path("two.wav"), 2, 48000, 0.1);
    const std::string one = FileBytes(path("one.wav"));
    const std::string two = FileBytes(path("two.wav"));
    // No companion: the audio passes through, and neither file is touched.
    RunResult result = host({"render", "--in-place", path("one.wav"), path("two.wav")});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.out.find("was left as it was"), std::string::npos) << result.out;
    EXPECT_EQ(FileBytes(path("one.wav")), one);
    EXPECT_EQ(FileBytes(path("two.wav")), two);

    startCompanion();
    result =
        host({"render", "--in-place", path("one.wav"), path("two.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(FileBytes(path("one.wav")), one);
    EXPECT_NE(FileBytes(path("two.wav")), two);
    std::string error;
    auto reader = host::OpenAudioReader(path("two.wav"), error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->info().channels, 2);
    EXPECT_EQ(reader->info().frames, 4800);
    for (const auto& entry : fs::directory_iterator(mDir))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// state show --names names the tools, presets and band a saved state holds when a companion
// answers, and gives the numbers alone otherwise.
TEST_F(CliWorkday, StateShowNamesTheChoicesWhenACompanionAnswers)
{
    startCompanion();
    ASSERT_EQ(host({"editor", "--tool", "Gain=-6 dB", "--band", "300:5000", "--save-state",
                    path("s.chunk")})
                  .exitCode,
              0);
    const std::string named = "\"choices\": {\n    \"named\": true,\n    \"tools\": [\n      {\n"
                              "        \"number\": 2,\n        \"name\": \"Gain\",\n"
                              "        \"preset\": 1,\n        \"presetName\": \"-6 dB\"\n"
                              "      }\n    ],\n    \"band\": {\n      \"low\": 300,\n"
                              "      \"high\": 5000\n    }\n  }";
    RunResult result = host({"state", "show", "--names", path("s.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(WithoutReturns(result.out).find(named), std::string::npos) << result.out;
    result = host({"state", "show", path("s.chunk")});
    EXPECT_EQ(result.out.find("\"choices\""), std::string::npos);

    mCompanion.stop();
    result = host({"state", "show", "--names", path("s.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(WithoutReturns(result.out)
                  .find("\"named\": false,\n    \"tools\": [\n      {\n        \"number\": 2,\n"
                        "        \"name\": \"tool 2\",\n        \"preset\": 1,\n"
                        "        \"presetName\": \"preset 1\""),
              std::string::npos)
        << result.out;
}

// A second companion on the taken port says why it cannot listen.
TEST_F(CliWorkday, ASecondCompanionSaysThePortIsInUse)
{
    startCompanion();
    const RunResult second = RunProgram(kCompanionProgram, {}, mEnvironment, mDir.string());
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.err.find("port 51121 is in use"), std::string::npos) << second.err;
}

} // namespace
} // namespace calvento::test
