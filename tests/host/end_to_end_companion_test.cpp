// The companion absent, refusing, silent or crowded, and renders interrupted or abandoned, end to
// end (see HostEndToEnd.h): what passes through and with which code, what the user is told, and
// that nothing is left behind or handed to the next render.

#include "companion/CompanionDsp.h"
#include "host/audio/WavWriter.h"
#include "tests/companion/LoopbackClient.h"
#include "tests/host/HostEndToEnd.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::WavEncoding;

TEST_F(HostEndToEnd, WithoutACompanionEveryChannelPassesThroughAndExitsThree)
{
    const Audio input = MakeAudio(2, 30000, 44100, 1);
    WriteWav(path("in.wav"), input, WavEncoding::Pcm16);
    // Audio passed through is written only when asked for (see render_policy_test.cpp).
    const RunResult result =
        host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--report",
              path("report.json"), "--block", "1000", "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("channel 1: the audio passed through unprocessed: status 20, the "
                              "companion application is not running"),
              std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("channel 2:"), std::string::npos) << result.err;

    const Audio output = ReadWav(path("out.wav"));
    EXPECT_EQ(output.format, static_cast<int>(WavEncoding::Pcm16));
    EXPECT_EQ(output.sampleRate, 44100);
    EXPECT_EQ(output.channels, 2);
    EXPECT_EQ(output.samples, ReadWav(path("in.wav")).samples); // the same 16-bit samples

    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_EQ(Count(report, "\"comm\": 20,"), 2u) << report;
    EXPECT_EQ(Count(report, "the companion application is not running"), 2u);
    EXPECT_EQ(Count(report, "\"frames\": 30000,"), 3u);
    // One instance per channel, both alive during the render, all released at the end.
    EXPECT_NE(report.find("\"instances\": 2,"), std::string::npos);
    // Two instances of parameters and processor, and the editor open on the first.
    EXPECT_NE(report.find("\"before\": 0,\n    \"whileRendering\": 5,\n    \"after\": 0"),
              std::string::npos)
        << report;
    EXPECT_EQ(Count(report, "\"Comm\": 0.2"), 2u);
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
    EXPECT_EQ(ReadWav(path("out.wav")).samples, output.samples);
    EXPECT_EQ(strayFiles({"in.wav", "out.wav", "report.json"}), std::vector<std::string>{});
}

// One of two channels rendered side by side cannot make its exchange file (a folder stands
// where the second one would go): it passes its own audio through with its code, 24; the
// other is processed. The band filter keeps the first channel's exchange going long enough
// for the second channel to start beside it.
TEST_F(HostEndToEnd, AChannelThatFailsBesideAnotherPassesItsOwnAudioThrough)
{
    startCompanion();
    fs::create_directories(mExchangeFolder / "Calvento_interface_1.wav");
    const Audio input = MakeAudio(2, 20 * 48000, 48000, 12);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result =
        host(Join({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"), "--jobs", "2",
                   "--band", "300:3000", "--report", path("report.json"), "--allow-pass-through"},
                  kToolSettings));
    ASSERT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(Count(result.err, "passed through unprocessed: status 24"), 1u) << result.err;
    const Audio output = ReadWav(path("out.wav"));
    ASSERT_EQ(output.channels, 2);
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_EQ(Count(report, "\"processed\": true"), 1u) << report;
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
        if (output.channel(c) == input.channel(c))
            continue;
        std::vector<float> expected = input.channel(c);
        EXPECT_EQ(companion::ProcessSamples(expected, 48000, settings), "");
        EXPECT_EQ(output.channel(c), expected);
        ++processed;
    }
    EXPECT_EQ(processed, 1);
}

TEST_F(HostEndToEnd, ARequestTheCompanionRefusesPassesTheAudioThroughWithCode23)
{
    // Seven tools with the seventh switched on: the reference companion offers six.
    startCompanion();
    const Audio input = MakeAudio(1, 24000, 48000, 6);
    WriteWav(path("in.wav"), input, WavEncoding::Float32);
    const RunResult result = host({"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                                   "--report", path("report.json"), "--set", "NTools=0.07", "--set",
                                   "Par7=1", "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_NE(result.err.find("status 23, the connection ended after "), std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("did not answer"), std::string::npos) << result.err;
    EXPECT_EQ(ReadWav(path("out.wav")).samples, input.samples);
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_EQ(Count(report, "\"comm\": 23,"), 1u) << report;
    EXPECT_EQ(Count(report, "\"processed\": true"), 0u) << report;

    mCompanion.stop();
    EXPECT_NE(ReadTextFile(path("companion.err"))
                  .find("refused a request: tool 7 is switched on but not offered (it offers 6)"),
              std::string::npos)
        << ReadTextFile(path("companion.err"));
}

// A program that takes the query and never answers is not "not installed": it is named as a
// listener that did not answer within the query's 5 s, with the wait.
TEST_F(HostEndToEnd, ASilentCompanionIsNamedWithHowLongTheEditorWaited)
{
    startCompanion({"--fault", "silent"});
    const RunResult result = host({"--plugin", kBundle, "tools"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("calvento-host: a program listens on localhost port 51121 but did "
                              "not answer the editor's query within 5 s (it waited "),
              std::string::npos)
        << result.err;
    EXPECT_EQ(result.err.find("not installed"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

// With 200 idle and 64 stalled connections open to the companion, the editor's query and the
// render still go through at once: tools chosen by name, audio processed.
TEST_F(HostEndToEnd, IdleAndStalledConnectionsDoNotKeepTheRenderOut)
{
    startCompanion();
    std::vector<std::unique_ptr<IdleConnection>> waiting;
    for (int i = 0; i < 264; ++i)
    {
        waiting.push_back(std::make_unique<IdleConnection>("127.0.0.1", 51121));
        ASSERT_TRUE(waiting.back()->connected()) << i;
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
    for (float& sample : inverted)
        sample = -sample;
    EXPECT_EQ(ReadWav(path("out.wav")).samples, inverted);
    std::printf("render with 264 waiting connections took %lld ms\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
}

// The index whose exchange file is marked in flight (a request sent, not yet answered), or -1.
int InFlightIndex(const fs::path& folder)
{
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
    constexpr int kFrames = 24000;
    const Audio first = MakeAudio(1, kFrames, 48000, 31);
    const Audio second = MakeAudio(1, kFrames, 48000, 32);
    WriteWav(path("first.wav"), first, WavEncoding::Float32);
    WriteWav(path("second.wav"), second, WavEncoding::Float32);
    const std::vector<float> expected = CompanionResult(second.samples, 48000, kToolsOn, kPresets);
    ASSERT_NE(expected, CompanionResult(first.samples, 48000, kToolsOn, kPresets));

    // A companion that finishes an abandoned job (as the real one may), and the reference
    // companion's own way, which gives it up.
    struct Case
    {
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
            EXPECT_EQ(abandoned.wait(std::chrono::seconds(30)), 130);
        }

        const RunResult next = host(Join({"--plugin", kBundle, "render", path("second.wav"),
                                          path("second-out.wav"), "--report", path("report.json")},
                                         kToolSettings));
        EXPECT_EQ(next.exitCode, 0) << next.err;
        const Audio out = ReadWav(path("second-out.wav"));
        ASSERT_EQ(out.samples.size(), expected.size());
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
        EXPECT_EQ(left, (std::vector<std::string>{stem + ".pending", stem + ".wav"}));
        mCompanion.stop();
        // The reference companion gives the abandoned job up rather than write its result.
        const std::string log = ReadTextFile(path("companion.err"));
        EXPECT_EQ(log.find("refused a request: the client went away") != std::string::npos,
                  !c.companionKeepsTheJob)
            << log;
        for (const std::string& name : left)
            fs::remove(mExchangeFolder / name);
    }
}

#ifndef _WIN32
// The index of an exchange file whose lock file is there, or -1.
int LockedIndex(const fs::path& folder)
{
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
        std::vector<int> signals;
        std::vector<std::string> companion;
        int channels;
        bool atRequest; // signalled once the exchange file is complete and the request sent
        int status;
        const char* name;
    };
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
        EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
        for (const auto& entry : fs::directory_iterator(mExchangeFolder))
            EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
        mCompanion.stop();
    }
}
#endif

} // namespace
} // namespace calvento::test
