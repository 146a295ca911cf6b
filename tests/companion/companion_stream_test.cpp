// The companion's processing streamed block by block: the same bits as each tool over the
// whole signal at once, never a read of a sample already written back, and the hook before
// the first write.

#include "companion/CompanionBand.h"
#include "companion/CompanionStream.h"
#include "companion/CompanionTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;

// A signal in memory that records what the processing does with it.
class CheckedStorage : public SampleStorage
{
public:
    explicit CheckedStorage(std::vector<float> samples) : mSamples(std::move(samples)) {}

    // A read that starts before mWrittenEnd would get samples already processed, so it is counted,
    // and counted before the range check. The copy is made even for the read chosen to fail, so
    // the caller has to go by the result and not by the buffer.
    bool read(std::uint64_t first, float* samples, std::size_t count) override
    {
        if (first < mWrittenEnd)
            ++mReadsBehindWrites;
        if (first + count > mSamples.size())
            return false;
        std::copy_n(mSamples.begin() + static_cast<std::ptrdiff_t>(first), count, samples);
        ++mReads;
        return mReads != mFailReadAt;
    }
    bool write(std::uint64_t first, const float* samples, std::size_t count) override
    {
        if (first + count > mSamples.size())
            return false;
        std::copy_n(samples, count, mSamples.begin() + static_cast<std::ptrdiff_t>(first));
        // Keeps the furthest end written so far, so a later write at a lower position cannot move
        // it back.
        mWrittenEnd = std::max<std::uint64_t>(mWrittenEnd, first + count);
        ++mWrites;
        return mWrites != mFailWriteAt;
    }

    std::vector<float> mSamples;
    std::uint64_t mWrittenEnd = 0;
    int mReadsBehindWrites = 0;
    int mReads = 0;
    int mWrites = 0;
    // The number, counted from 1, of the read or write that reports failure. With -1 it never
    // matches, because the counters are positive when compared.
    int mFailReadAt = -1;
    int mFailWriteAt = -1;
};

// Each tool over the whole signal at once, written out plainly.
void wholeTool(const Tool& tool, double value, std::vector<float>& s, double rate)
{
    // The expected values must match bit for bit, so the arithmetic follows a fixed pattern:
    // compute in double and round to float once per sample and tool. Reordering a product or a
    // division here can change the last bit.
    const std::size_t n = s.size();
    auto scale = [&](double factor)
    {
        for (float& x : s)
            x = static_cast<float>(static_cast<double>(x) * factor);
    };
    // A negative value means the whole signal; otherwise it is seconds, rounded to the nearest
    // frame and capped at the length. At 48 kHz, 0.5 s gives 24000 frames.
    auto fadeLength = [&]
    {
        if (value < 0.0)
            return n;
        const double frames = std::floor(value * rate + 0.5);
        return frames >= static_cast<double>(n) ? n : static_cast<std::size_t>(frames);
    };
    switch (tool.kind)
    {
    case ToolKind::DcRemoval:
        // Zero selects subtracting the mean, which needs the whole signal before the first sample
        // can be written. A positive value is the corner frequency in Hz of a high-pass, which
        // needs just the previous sample.
        if (value == 0.0)
        {
            double sum = 0.0;
            for (float x : s)
                sum += x;
            const double mean = n > 0 ? sum / static_cast<double>(n) : 0.0;
            for (float& x : s)
                x = static_cast<float>(static_cast<double>(x) - mean);
        }
        else if (n > 0)
        {
            // For 20 Hz at 48 kHz the pole is about 0.99739 and the norm about 0.99869, which
            // brings the gain at the highest frequency to 1.
            const double pole = std::exp(-2.0 * kPi * value / rate);
            const double norm = (1.0 + pole) / 2.0;
            // Starting from the first sample makes the first output 0, so a constant offset does
            // not enter the filter as a step.
            double previousIn = s[0];
            double previousOut = 0.0;
            for (float& x : s)
            {
                const double in = x;
                const double out = norm * (in - previousIn) + pole * previousOut;
                previousIn = in;
                previousOut = out;
                x = static_cast<float>(out);
            }
        }
        break;
    case ToolKind::Gain:
        scale(std::pow(10.0, value / 20.0));
        break;
    case ToolKind::Polarity:
        for (float& x : s)
            x = -x;
        break;
    case ToolKind::FadeIn:
    {
        const std::size_t frames = fadeLength();
        // The factor runs from 0 up to just below 1: four frames get 0, 0.25, 0.5 and 0.75. With
        // no frames the loop does not run, so nothing is divided by zero.
        for (std::size_t i = 0; i < frames; ++i)
            s[i] = static_cast<float>(static_cast<double>(s[i]) * static_cast<double>(i) /
                                      static_cast<double>(frames));
        break;
    }
    case ToolKind::FadeOut:
    {
        const std::size_t frames = fadeLength();
        // The fade in mirrored: j counts back from the end, so the very last sample becomes 0.
        for (std::size_t j = 0; j < frames; ++j)
            s[n - 1 - j] = static_cast<float>(static_cast<double>(s[n - 1 - j]) *
                                              static_cast<double>(j) / static_cast<double>(frames));
        break;
    }
    case ToolKind::Normalise:
    {
        double peak = 0.0;
        // Infinities and NaN are left out of the peak, as one of them would otherwise decide the
        // gain for the whole signal.
        for (float x : s)
            if (std::isfinite(std::fabs(static_cast<double>(x))))
                peak = std::max(peak, std::fabs(static_cast<double>(x)));
        // Silence has no peak to scale by and stays as it is.
        if (peak > 0.0)
            scale(std::pow(10.0, value / 20.0) / peak);
        break;
    }
    }
}

// The processing with the whole signal in memory: the tools on the band, the rest added back.
std::vector<float> wholeSignal(std::vector<float> s, double rate, const ProcessSettings& settings,
                               bool fullBand)
{
    std::vector<float> band = s;
    if (!fullBand)
    {
        // The upper edge is capped at half the rate, the highest frequency the samples can hold.
        // From here on s is what remains outside the band.
        ExtractBand(s.data(), s.size(), rate, static_cast<double>(settings.rangeLow),
                    std::min(static_cast<double>(settings.rangeHigh), rate / 2), band);
        for (std::size_t i = 0; i < s.size(); ++i)
            s[i] -= band[i];
    }
    for (std::size_t t = 0; t < settings.toolsOn.size(); ++t)
        if (settings.toolsOn[t])
        {
            const Tool& tool = ToolCatalogue()[t];
            wholeTool(tool, tool.presets[static_cast<std::size_t>(settings.presets[t])].value, band,
                      rate);
        }
    // On the full range nothing was taken out of s, so adding the band back would count the signal
    // twice.
    if (fullBand)
        return band;
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] += band[i];
    return s;
}

ProcessSettings settingsOf(const std::vector<int>& presets, long low, long high)
{
    ProcessSettings settings;
    for (int preset : presets)
    {
        settings.toolsOn.push_back(preset >= 0);
        // A tool that is off still needs an entry, because both lists are indexed by tool; -1
        // becomes the valid preset 0.
        settings.presets.push_back(std::max(preset, 0));
    }
    settings.rangeLow = low;
    settings.rangeHigh = high;
    return settings;
}

std::vector<float> testSignal(std::size_t count)
{
    // The fixed seed gives the same signal in each run. The constant 0.05 added below gives the
    // mean and high-pass cases an offset to remove.
    std::mt19937 random(11);
    std::uniform_real_distribution<double> noise(-0.1, 0.1);
    std::vector<float> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] =
            static_cast<float>(0.4 * std::sin(0.003 * static_cast<double>(i)) +
                               0.2 * std::sin(0.7 * static_cast<double>(i)) + 0.05 + noise(random));
    return s;
}

TEST(CompanionStream, GivesTheBitsOfEachToolOverTheWholeSignalAndNeverReadsBehindItsWrites)
{
    const double rate = 48000.0;
    // Longer than two of the band's steps and than two plain blocks, and not a multiple.
    const std::vector<float> input = testSignal(150001);
    struct Case
    {
        std::vector<int> presets; // per tool, -1 when off
        long low;
        long high;
        const char* what;
    };
    const Case cases[] = {
        {{1, 5, -1, 4, 5, 2}, 0, 24000, "high-pass, gain, fades, normalise"},
        {{0, -1, 0, -1, -1, 0}, 0, 24000, "mean, polarity, normalise: two passes that only read"},
        {{2, 0, -1, 1, 3, -1}, 0, 24000, "high-pass 20 Hz, -12 dB, short fades"},
        {{-1, 6, -1, -1, -1, -1}, 200, 4000, "a gain on a band"},
        {{0, 2, 0, 5, -1, 1},
         100,
         24000,
         "mean, gain, polarity, whole fade in, normalise on a band"},
        {{1, -1, -1, -1, 5, 4}, 0, 3000, "high-pass, whole fade out, normalise below 3 kHz"},
    };
    for (const Case& c : cases)
    {
        const ProcessSettings settings = settingsOf(c.presets, c.low, c.high);
        CheckedStorage storage(input);
        int hooks = 0;
        const std::string error = ProcessStream(storage, input.size(), rate, settings,
                                                [&]
                                                {
                                                    ++hooks;
                                                    // At the hook's call nothing may have been written
                                                    // yet, so that it can still stop the work with the
                                                    // input untouched. Passes that just read may already
                                                    // have run.
                                                    EXPECT_EQ(storage.mWrites, 0) << c.what;
                                                    return std::string();
                                                });
        ASSERT_EQ(error, "") << c.what;
        EXPECT_EQ(hooks, 1) << c.what;
        EXPECT_EQ(storage.mReadsBehindWrites, 0) << c.what;
        // The range counts as full if it starts at 0 and reaches half the rate. The case from 100
        // to 24000 Hz is therefore still a band, and the reference splits the signal for it.
        const bool fullBand = c.low == 0 && c.high >= 24000;
        const std::vector<float> expected = wholeSignal(input, rate, settings, fullBand);
        ASSERT_EQ(storage.mSamples.size(), expected.size());
        std::size_t differing = 0;
        // Counts the differences instead of checking each sample, so that a failure gives one
        // figure and not up to 150001 messages.
        for (std::size_t i = 0; i < expected.size(); ++i)
            differing += storage.mSamples[i] != expected[i] ? 1 : 0;
        EXPECT_EQ(differing, 0u) << c.what;
    }
}

TEST(CompanionStream, StopsBeforeWritingOnTheHooksWordAndReportsFailedReadsAndWrites)
{
    const std::vector<float> input = testSignal(200000);
    // Gain and normalise on a band: the normaliser needs the peak before it can write, so this
    // goes through a reading pass and a writing one.
    const ProcessSettings band = settingsOf({-1, 6, -1, -1, -1, 0}, 200, 4000);

    CheckedStorage stopped(input);
    // The hook's text comes back unchanged as the error, with no write made.
    EXPECT_EQ(ProcessStream(stopped, input.size(), 48000.0, band, [] { return "gone"; }), "gone");
    EXPECT_EQ(stopped.mWrites, 0);
    EXPECT_EQ(stopped.mSamples, input);

    CheckedStorage empty(std::vector<float>{});
    int hooks = 0;
    EXPECT_EQ(ProcessStream(empty, 0, 48000.0, band,
                            [&]
                            {
                                ++hooks;
                                return std::string();
                            }),
              "");
    // The hook is called once even for an empty signal, so a caller can rely on it whatever the
    // length.
    EXPECT_EQ(hooks, 1);

    // The first call and a later one, so that a failure in the middle of the work is reported just
    // like one at its start.
    for (int at : {1, 3})
    {
        CheckedStorage reading(input);
        reading.mFailReadAt = at;
        EXPECT_EQ(ProcessStream(reading, input.size(), 48000.0, band),
                  "reading the input's samples failed");
        CheckedStorage writing(input);
        writing.mFailWriteAt = at;
        EXPECT_EQ(ProcessStream(writing, input.size(), 48000.0, band),
                  "writing the processed file failed");
    }

    // Settings it cannot carry out: refused before anything is read.
    CheckedStorage refused(input);
    // The second tool has no preset 9.
    EXPECT_NE(ProcessStream(refused, input.size(), 48000.0, settingsOf({-1, 9}, 0, 24000)), "");
    EXPECT_EQ(refused.mReads, 0);
}

} // namespace
} // namespace calvento::companion
