/*
 * Supplies the audio, the expected results and the clean-up for tests that run the host program
 * against the companion. Generated audio goes to disk through WavWriter and comes back through
 * WavReader as interleaved floats, and CompanionResult runs the companion's own processing in this
 * process to give the samples to compare with. The fixture notes in SetUp whether the exchange
 * folder was there, and TearDown relies on that note when it cleans up.
 */
#include "tests/host/HostEndToEnd.h"

#include "companion/CompanionDsp.h"
#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "platform/folders/Folders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace calvento::test
{

namespace fs = std::filesystem;
using host::AudioInfo;
using host::WavEncoding;
using host::WavReader;
using host::WavWriter;

std::vector<float> Audio::channel(int c) const
{
    std::vector<float> out;
    // Steps over whole frames: channel 1 of three takes samples 1, 4, 7 and so on. `c` must be
    // below `channels`.
    for (size_t i = static_cast<size_t>(c); i < samples.size(); i += static_cast<size_t>(channels))
        out.push_back(samples[i]);
    return out;
}

Audio MakeAudio(int channels, int64_t frames, int sampleRate, uint32_t seed)
{
    Audio audio;
    audio.sampleRate = sampleRate;
    audio.channels = channels;
    std::mt19937 random(seed);
    // The noise adds at most 0.05 to a sine of 0.4, so samples stay within about 0.45. A fixed
    // seed repeats the same noise.
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    for (int64_t f = 0; f < frames; ++f)
    {
        for (int c = 0; c < channels; ++c)
        {
            const double phase = 2.0 * 3.14159265358979 * (220.0 * (c + 1)) * f / sampleRate;
            audio.samples.push_back(static_cast<float>(0.4 * std::sin(phase)) + noise(random));
        }
    }
    return audio;
}

void WriteWav(const std::string& path, const Audio& audio, WavEncoding encoding)
{
    AudioInfo info;
    info.sampleRate = audio.sampleRate;
    info.channels = audio.channels;
    info.format = static_cast<int>(encoding);
    std::string error;
    auto writer = WavWriter::create(path, info, error);
    // ASSERT returns from this function only; the calling test goes on unless it checks for a
    // fatal failure.
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(audio.samples.data(), audio.frames(), error)) << error;
    ASSERT_TRUE(writer->close(error)) << error;
}

Audio ReadWav(const std::string& path)
{
    Audio audio;
    std::string error;
    auto reader = WavReader::open(path, error);
    // ASSERT needs a void function, so this one expects, then returns the empty audio by hand.
    EXPECT_NE(reader, nullptr) << error;
    if (reader == nullptr)
        return audio;
    audio.sampleRate = reader->info().sampleRate;
    audio.channels = reader->info().channels;
    audio.format = reader->info().format;
    std::vector<float> block(static_cast<size_t>(4096 * audio.channels));
    int64_t got;
    // `got` counts frames, and a short last block must add only the part that was filled.
    while ((got = reader->read(block.data(), 4096, error)) > 0)
        audio.samples.insert(audio.samples.end(), block.begin(),
                             block.begin() + got * audio.channels);
    return audio;
}

size_t Count(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    // Moving on by one character counts overlapping matches too: "aa" is found twice in "aaa".
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<float> CompanionResult(std::vector<float> samples, int sampleRate,
                                   const std::vector<int>& toolsOn, const std::vector<int>& presets)
{
    companion::ProcessSettings settings;
    for (size_t i = 0; i < toolsOn.size(); ++i)
    {
        settings.toolsOn.push_back(toolsOn[i] != 0);
        // `presets` needs at least as many entries as `toolsOn`.
        settings.presets.push_back(presets[i]);
    }
    settings.rangeLow = 0;
    settings.rangeHigh = sampleRate / 2;
    const std::string error = companion::ProcessSamples(samples, sampleRate, settings);
    EXPECT_EQ(error, "");
    return samples;
}

void HostEndToEnd::SetUp()
{
    // The base class goes first, since it creates `mDir`, which the profile path below uses.
    HostProgramTest::SetUp();
    std::string profile;
    if (kWindows)
    {
        ASSERT_TRUE(GetProfileFolder(profile));
    }
    else
    {
        profile = (mDir / "home").string();
    }
    mExchangeFolder = fs::path(profile) / "Calvento DX";
    mExchangeFolderExisted = fs::exists(mExchangeFolder);
}

void HostEndToEnd::TearDown()
{
    // The companion must end first, as Windows refuses to delete files that a process holds open.
    mCompanion.stop();
    std::error_code ignored;
    if (kWindows && fs::exists(mExchangeFolder, ignored))
    {
        for (const auto& entry : fs::directory_iterator(mExchangeFolder, ignored))
        {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Calvento_interface_", 0) == 0)
                fs::remove(entry.path(), ignored);
        }
        // Removes a folder that appeared during the test. fs::remove takes only an empty
        // directory, so one with other files in it stays.
        if (!mExchangeFolderExisted)
            fs::remove(mExchangeFolder, ignored);
    }
    HostProgramTest::TearDown();
}

std::vector<std::string> HostEndToEnd::strayFiles(const std::vector<std::string>& expected) const
{
    std::vector<std::string> stray;
    for (const auto& entry : fs::directory_iterator(mDir))
    {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 tests for a prefix. The "companion." names cover the two output
        // files of startCompanion.
        bool known =
            name == "home" || name.rfind("run", 0) == 0 || name.rfind("companion.", 0) == 0;
        for (const std::string& e : expected)
            known = known || name == e;
        if (!known)
            stray.push_back(name);
    }
    return stray;
}

} // namespace calvento::test
