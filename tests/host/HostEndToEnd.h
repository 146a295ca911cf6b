#pragma once

// The end-to-end tests of calvento-host with real processes: the host program loads the real
// plug-in bundle, and the reference companion runs as its own program on the product's port
// 51121 (the tests hold the "companion_port" lock). The same tests run natively and, with the
// Windows binaries, under Wine. Here: their fixture, their audio and the companion's
// processing they compare with.

#include "host/audio/WavWriter.h"
#include "tests/host/HostProgramTest.h"
#include "tests/support/ChildProcess.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace calvento::test
{

struct Audio
{
    int sampleRate = 48000;
    int channels = 1;
    std::vector<float> samples; // interleaved
    int format = 0;

    int64_t frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    std::vector<float> channel(int c) const;
};

// A few seconds of a sine plus noise, different in each channel, well inside -1..1.
Audio MakeAudio(int channels, int64_t frames, int sampleRate, uint32_t seed);
void WriteWav(const std::string& path, const Audio& audio, host::WavEncoding encoding);
Audio ReadWav(const std::string& path);

size_t Count(const std::string& text, const std::string& piece);
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b);

// What the companion makes of one channel with the tools these tests switch on.
std::vector<float> CompanionResult(std::vector<float> samples, int sampleRate,
                                   const std::vector<int>& toolsOn,
                                   const std::vector<int>& presets);

// Six tools: gain (tool 2) at preset 5 (+3 dB), polarity (tool 3), peak normalise (tool 6) at
// preset 2 (-1 dBFS).
inline const std::vector<std::string> kToolSettings = {
    "--set", "NTools=0.06", "--set", "Par2=1", "--set", "Men2=0.05",
    "--set", "Par3=1",      "--set", "Par6=1", "--set", "Men6=0.02"};
inline const std::vector<int> kToolsOn = {0, 1, 1, 0, 0, 1};
inline const std::vector<int> kPresets = {0, 5, 0, 0, 0, 2};

class HostEndToEnd : public HostProgramTest
{
protected:
    // Also finds the plug-in's exchange folder in the profile folder (under Wine the prefix's:
    // TearDown removes the exchange files the test left there).
    void SetUp() override;
    void TearDown() override;

    // These tests name the bundle themselves (or another one, or none, where that is the
    // point): calvento-host with `args` as they are.
    RunResult host(const std::vector<std::string>& args) { return run(args); }

    // Files in the test folder other than those named.
    std::vector<std::string> strayFiles(const std::vector<std::string>& expected) const;

    std::filesystem::path mExchangeFolder;
    bool mExchangeFolderExisted = false;
};

} // namespace calvento::test
