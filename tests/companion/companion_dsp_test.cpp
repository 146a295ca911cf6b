/*
 * Runs the companion's sample processing on short signals whose results can be worked out by hand,
 * then on tones that show what a frequency band does. The helpers build a ProcessSettings with
 * everything off, switch tools on by name and pass a copy of the samples to ProcessSamples, which
 * works in place and returns an error text, empty on success. Tools and presets are addressed by
 * their position in ToolCatalogue, so its order is both the meaning of a request and the order of
 * processing. The last tests look at the band filter itself.
 */
#include "companion/CompanionBand.h"
#include "companion/CompanionDsp.h"
#include "companion/CompanionTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;

// The index is also the tool's place in ProcessSettings::toolsOn and presets. An unknown name
// fails the test but returns 0, so the rest of the test runs on with the first tool.
std::size_t toolIndex(const std::string& name)
{
    const std::vector<Tool>& tools = ToolCatalogue();
    for (std::size_t i = 0; i < tools.size(); ++i)
    {
        if (tools[i].name == name)
            return i;
    }
    ADD_FAILURE() << "no tool " << name;
    return 0;
}

// Searches the named tool's own presets, since the same index means something else for another
// tool. An unknown name fails the test and gives preset 0.
int presetIndex(const std::string& tool, const std::string& preset)
{
    const std::vector<ToolPreset>& presets = ToolCatalogue()[toolIndex(tool)].presets;
    for (std::size_t i = 0; i < presets.size(); ++i)
    {
        if (presets[i].name == preset)
            return static_cast<int>(i);
    }
    ADD_FAILURE() << "no preset " << preset << " of " << tool;
    return 0;
}

// Every tool listed, all off, preset 0; the full band at `sampleRate`.
ProcessSettings allOff(double sampleRate)
{
    ProcessSettings settings;
    settings.toolsOn.assign(ToolCatalogue().size(), false);
    settings.presets.assign(ToolCatalogue().size(), 0);
    settings.rangeLow = 0;
    // Half the rate with any fraction dropped: 44100 gives 22050, 11025 gives 5512.
    settings.rangeHigh = static_cast<long>(sampleRate / 2);
    return settings;
}

// Changes `settings` in place and returns it for use in a call. The order of these calls does not
// matter, because each one only fills the tool's own slot.
ProcessSettings& switchOn(ProcessSettings& settings, const std::string& tool,
                          const std::string& preset)
{
    settings.toolsOn[toolIndex(tool)] = true;
    settings.presets[toolIndex(tool)] = presetIndex(tool, preset);
    return settings;
}

// Takes the samples by value, so a caller can use one input for several runs. An error text fails
// the test without stopping it.
std::vector<float> processed(std::vector<float> samples, double sampleRate,
                             const ProcessSettings& settings)
{
    const std::string error = ProcessSamples(samples, sampleRate, settings);
    EXPECT_TRUE(error.empty()) << error;
    return samples;
}

std::vector<float> with(const std::string& tool, const std::string& preset,
                        std::vector<float> samples, double sampleRate = 48000.0)
{
    // A named variable, because switchOn takes a non-const reference and cannot bind to a
    // temporary.
    ProcessSettings settings = allOff(sampleRate);
    return processed(std::move(samples), sampleRate, switchOn(settings, tool, preset));
}

// Each partial starts at phase zero and its phase is computed from the sample index, so no error
// builds up over a long signal. A negative amplitude gives the inverted partial, which the band
// tests use to write down what they expect.
std::vector<float> sines(std::size_t count, double sampleRate,
                         const std::vector<std::pair<double, double>>& partials)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
    {
        double value = 0.0;
        for (const auto& [frequency, amplitude] : partials)
            value +=
                amplitude * std::sin(2.0 * kPi * frequency * static_cast<double>(i) / sampleRate);
        samples[i] = static_cast<float>(value);
    }
    return samples;
}

double peakOf(const std::vector<float>& samples)
{
    double peak = 0.0;
    for (float s : samples)
        peak = std::max(peak, std::fabs(static_cast<double>(s)));
    return peak;
}

// The order is part of the contract: moving a tool would change what a request's positions refer
// to and the order in which the tools run.
TEST(CompanionTools, OffersTheToolsAndPresetsInRequestOrder)
{
    std::vector<std::string> names;
    for (const Tool& tool : ToolCatalogue())
    {
        names.push_back(tool.name);
        EXPECT_FALSE(tool.presets.empty()) << tool.name;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"DC removal", "Gain", "Polarity", "Fade in",
                                               "Fade out", "Peak normalise"}));
}

// The input holds a full-scale sample, so +6 dB must bring 1.0 to about 1.995: the gain does not
// clip.
TEST(CompanionTools, GainScalesByEachPresetsDecibels)
{
    const std::vector<float> input = {0.5f, -0.25f, 1.0f, 0.0f, -0.125f};
    const std::pair<const char*, double> presets[] = {{"-12 dB", -12}, {"-6 dB", -6}, {"-3 dB", -3},
                                                      {"-1 dB", -1},   {"+1 dB", 1},  {"+3 dB", 3},
                                                      {"+6 dB", 6}};
    for (const auto& [name, decibels] : presets)
    {
        const std::vector<float> output = with("Gain", name, input);
        // The C runtime's pow may differ from the compiler's folded one in the last place
        // (Windows runtimes do), so the factor is compared to within a few float steps.
        for (std::size_t i = 0; i < input.size(); ++i)
            EXPECT_FLOAT_EQ(output[i],
                            static_cast<float>(input[i] * std::pow(10.0, decibels / 20.0)))
                << name << " sample " << i;
    }
}

TEST(CompanionTools, PolarityInvertsEverySample)
{
    // The comparison treats -0.0f and 0.0f as equal, so the sign of the zero is not tested.
    EXPECT_EQ(with("Polarity", "Invert", {0.5f, -0.25f, 0.0f, 1.0f}),
              (std::vector<float>{-0.5f, 0.25f, -0.0f, -1.0f}));
}

TEST(CompanionTools, FadesAreLinearRampsOfThePresetsLength)
{
    // At 400 Hz, 10 ms is 4 frames and 50 ms is 20 frames (longer than the signal).
    const std::vector<float> ones(8, 1.0f);
    // Frame i is scaled by i / 4, so the first frame is silent and full level is reached at frame
    // 4, just after the ramp.
    EXPECT_EQ(with("Fade in", "10 ms", ones, 400.0),
              (std::vector<float>{0.0f, 0.25f, 0.5f, 0.75f, 1, 1, 1, 1}));
    // The mirror image: the last frame is silent and the four-frame ramp begins at 0.75.
    EXPECT_EQ(with("Fade out", "10 ms", ones, 400.0),
              (std::vector<float>{1, 1, 1, 1, 0.75f, 0.5f, 0.25f, 0.0f}));
    // The ramp is cut to the four frames there are: 2 times 0, 1/4, 2/4 and 3/4. A ramp kept at 20
    // frames would reach only 0.3.
    EXPECT_EQ(with("Fade in", "50 ms", {2, 2, 2, 2}, 400.0),
              (std::vector<float>{0.0f, 0.5f, 1.0f, 1.5f}));
    // The ramp is as long as the signal, with factors 0.75, 0.5, 0.25 and 0.
    EXPECT_EQ(with("Fade out", "Whole selection", {-2, -2, -2, -2}, 400.0),
              (std::vector<float>{-1.5f, -1.0f, -0.5f, 0.0f}));
    EXPECT_EQ(with("Fade in", "1 s", {}, 400.0), std::vector<float>{});
}

TEST(CompanionTools, PeakNormaliseBringsTheLargestMagnitudeToTheTarget)
{
    const std::vector<float> input = {0.1f, -0.25f, 0.2f};
    // The largest magnitude is the negative sample's 0.25, so the factor is 4. A search for the
    // largest signed value would find 0.2 and scale by 5.
    EXPECT_EQ(with("Peak normalise", "0 dBFS", input), (std::vector<float>{0.4f, -1.0f, 0.8f}));
    for (const auto& [name, decibels] : std::vector<std::pair<const char*, double>>{
             {"-0.1 dBFS", -0.1}, {"-1 dBFS", -1}, {"-3 dBFS", -3}, {"-6 dBFS", -6}})
        EXPECT_FLOAT_EQ(static_cast<float>(peakOf(with("Peak normalise", name, input))),
                        static_cast<float>(std::pow(10.0, decibels / 20.0)))
            << name;
    // Silence has no peak to scale by; dividing by it would turn the samples into NaN.
    EXPECT_EQ(with("Peak normalise", "0 dBFS", {0, 0, 0}), (std::vector<float>{0, 0, 0}));
}

TEST(CompanionTools, DcRemovalTakesOutTheOffset)
{
    // The mean is 12 / 4 = 3.
    EXPECT_EQ(with("DC removal", "Subtract mean", {1, 2, 3, 6}),
              (std::vector<float>{-2, -1, 0, 3}));
    // A constant must vanish from the very first sample, so the filter has to start as if the
    // offset had been there before. Started from silence, it would let the 0.3 through and then
    // decay.
    for (const char* preset : {"High-pass 5 Hz", "High-pass 20 Hz"})
        EXPECT_EQ(with("DC removal", preset, std::vector<float>(100, 0.3f)),
                  std::vector<float>(100, 0.0f))
            << preset;

    // A 1 kHz tone on an offset: after two seconds the offset is gone and the tone is kept.
    const double rate = 48000.0;
    std::vector<float> input = sines(3 * 48000, rate, {{1000.0, 0.5}});
    for (float& s : input)
        s += 0.3f;
    for (const char* preset : {"High-pass 5 Hz", "High-pass 20 Hz"})
    {
        const std::vector<float> output = with("DC removal", preset, input, rate);
        // The last second holds 1000 whole periods of the tone, which average to zero, so the mean
        // shows just the offset that is left.
        const std::vector<float> tail(output.end() - 48000, output.end());
        double mean = 0.0;
        for (float s : tail)
            mean += s;
        mean /= static_cast<double>(tail.size());
        EXPECT_NEAR(mean, 0.0, 1e-3) << preset;
        EXPECT_NEAR(peakOf(tail), 0.5, 0.005) << preset;
    }
}

TEST(CompanionDsp, AppliesTheSwitchedOnToolsInOrderAndIgnoresTheOthers)
{
    // Gain comes before the normaliser: the result peaks at the normaliser's target.
    ProcessSettings settings = allOff(48000.0);
    // The switches are set in another order than the catalogue's, where Polarity comes before the
    // normaliser. The samples go to about 0.2, 0.4, -0.1, are inverted, and are then scaled so
    // that 0.4 becomes the target. With the normaliser first, the gain would lift the peak to
    // about 1.0.
    switchOn(settings, "Gain", "+6 dB");
    switchOn(settings, "Peak normalise", "-6 dBFS");
    switchOn(settings, "Polarity", "Invert");
    settings.presets[toolIndex("Fade in")] = 99; // off: its preset is not looked at
    const std::vector<float> output = processed({0.1f, 0.2f, -0.05f}, 48000.0, settings);
    const float target = static_cast<float>(std::pow(10.0, -6.0 / 20.0));
    EXPECT_EQ(output[1], -target);
    EXPECT_FLOAT_EQ(output[0], -target / 2);
    EXPECT_FLOAT_EQ(output[2], target / 4);

    // Only the tools the request lists count: a shorter list leaves the later tools off.
    ProcessSettings one;
    // Index 2 is Polarity.
    one.toolsOn = {false, false, true};
    one.presets = {0, 0, 0};
    one.rangeHigh = 24000;
    EXPECT_EQ(processed({0.5f}, 48000.0, one), std::vector<float>{-0.5f});
}

TEST(CompanionDsp, RefusesSettingsItCannotCarryOutAndLeavesTheSamples)
{
    const std::vector<float> input = {0.1f, 0.2f};
    std::vector<ProcessSettings> bad;
    ProcessSettings unknownPreset = allOff(48000.0);
    unknownPreset.toolsOn[toolIndex("Gain")] = true;
    // Gain's presets end at index 6.
    unknownPreset.presets[toolIndex("Gain")] = 7;
    bad.push_back(unknownPreset);
    ProcessSettings unknownTool = allOff(48000.0);
    // One entry more than the catalogue has, and switched on.
    unknownTool.toolsOn.push_back(true);
    unknownTool.presets.push_back(0);
    bad.push_back(unknownTool);
    ProcessSettings reversedBand = allOff(48000.0);
    // A tool is on so that there is something to carry out; otherwise the samples would stay the
    // same whether or not the band was refused.
    switchOn(reversedBand, "Polarity", "Invert");
    reversedBand.rangeLow = 3000;
    reversedBand.rangeHigh = 2000;
    bad.push_back(reversedBand);
    ProcessSettings bandAboveNyquist = reversedBand;
    // The lower edge is exactly half the rate, which leaves no part of the signal inside the band.
    bandAboveNyquist.rangeLow = 24000;
    bandAboveNyquist.rangeHigh = 30000;
    bad.push_back(bandAboveNyquist);
    for (const ProcessSettings& settings : bad)
    {
        std::vector<float> samples = input;
        EXPECT_FALSE(ProcessSamples(samples, 48000.0, settings).empty());
        EXPECT_EQ(samples, input);
    }
}

TEST(CompanionDsp, WithNoToolOnTheSamplesStayBitForBit)
{
    const std::vector<float> input = sines(1000, 8000.0, {{300.0, 0.7}, {2500.0, 0.2}});
    ProcessSettings settings = allOff(8000.0);
    EXPECT_EQ(processed(input, 8000.0, settings), input);
    // With a band set but no tool on, the result must still be exact. Splitting the signal and
    // adding the parts again could change the last bits.
    settings.rangeLow = 1000;
    settings.rangeHigh = 2000;
    EXPECT_EQ(processed(input, 8000.0, settings), input);
}

TEST(CompanionDsp, TheFullBandIsWhatAPlugInSendsWithItsBandSwitchOff)
{
    EXPECT_TRUE(IsFullBand(allOff(44100.0), 44100.0)); // 0 to 22050
    ProcessSettings settings = allOff(44100.0);
    // 96000 is the rangeMax of the reference answer. An upper edge at or above half the rate
    // leaves nothing out, while 22049, or a lower edge of 1, already makes a real band.
    settings.rangeHigh = 96000;
    EXPECT_TRUE(IsFullBand(settings, 44100.0));
    settings.rangeHigh = 22049;
    EXPECT_FALSE(IsFullBand(settings, 44100.0));
    settings.rangeHigh = 22050;
    settings.rangeLow = 1;
    EXPECT_FALSE(IsFullBand(settings, 44100.0));
}

// Out-of-band content is compared away from the ends, where the split filter would reach
// past the signal.
void expectNear(const std::vector<float>& actual, const std::vector<float>& expected,
                std::size_t margin, double tolerance, const char* what)
{
    // A failed assertion leaves this helper, not the test that called it.
    ASSERT_EQ(actual.size(), expected.size());
    double worst = 0.0;
    // Adding the margin to i avoids the unsigned wrap of subtracting it from a shorter size. The
    // margin must be less than half the length, or nothing is compared.
    for (std::size_t i = margin; i + margin < actual.size(); ++i)
        worst = std::max(worst, std::fabs(static_cast<double>(actual[i]) - expected[i]));
    EXPECT_LT(worst, tolerance) << what;
}

TEST(CompanionDsp, WithABandTheToolsOnlyReachThePartBetweenItsEdges)
{
    const double rate = 8000.0;
    const std::size_t count = 16000;
    // Leaves the middle 10000 of the 16000 samples to compare.
    const std::size_t margin = 3000;
    const std::vector<float> input = sines(count, rate, {{200.0, 0.5}, {2000.0, 0.25}});
    ProcessSettings settings = allOff(rate);
    switchOn(settings, "Polarity", "Invert");

    struct Case
    {
        long low;
        long high;
        // With Polarity on, a partial inside the band gets -1 and one outside keeps 1: 100 to 300
        // Hz inverts the 200 Hz partial and leaves the 2000 Hz one.
        double low200;   // factor on the 200 Hz partial
        double high2000; // factor on the 2000 Hz partial
        const char* what;
    };
    const Case cases[] = {
        {1000, 3000, 1.0, -1.0, "band-pass 1000 to 3000 Hz"},
        {0, 1000, -1.0, 1.0, "low-pass up to 1000 Hz"},
        {1000, 4000, 1.0, -1.0, "high-pass from 1000 Hz to half the rate"},
        {1000, 96000, 1.0, -1.0, "high-pass with the upper edge above half the rate"},
        {100, 300, -1.0, 1.0, "narrow band around 200 Hz"},
    };
    for (const Case& c : cases)
    {
        settings.rangeLow = c.low;
        settings.rangeHigh = c.high;
        expectNear(processed(input, rate, settings),
                   sines(count, rate, {{200.0, 0.5 * c.low200}, {2000.0, 0.25 * c.high2000}}),
                   margin, 1e-3, c.what);
    }

    // A gain on the band changes only the band's partial.
    settings = allOff(rate);
    // The factor is about 0.501, so the 2000 Hz partial falls from 0.25 to about 0.125.
    switchOn(settings, "Gain", "-6 dB");
    settings.rangeLow = 1500;
    settings.rangeHigh = 2500;
    expectNear(processed(input, rate, settings),
               sines(count, rate, {{200.0, 0.5}, {2000.0, 0.25 * std::pow(10.0, -6.0 / 20.0)}}),
               margin, 1e-3, "gain on 1500 to 2500 Hz");
}

TEST(CompanionBand, TheSplitIsLinearPhaseAndComplementary)
{
    const std::vector<double> taps = DesignBandFilter(48000.0, 1000.0, 5000.0);
    // An odd length has a middle tap, and with equal taps on both sides of it the delay is a whole
    // number of samples, so the band can be lined up with the signal.
    ASSERT_EQ(taps.size() % 2, 1u);
    for (std::size_t i = 0; i < taps.size() / 2; ++i)
        ASSERT_EQ(taps[i], taps[taps.size() - 1 - i]) << i;
    // The sum of the taps is the gain at 0 Hz, which lies well below this band's lower edge.
    double dc = 0.0;
    for (double t : taps)
        dc += t;
    EXPECT_NEAR(dc, 0.0, 1e-4);

    // The whole band is the unit impulse: the band is the signal itself.
    const std::vector<double> all = DesignBandFilter(48000.0, 0.0, 24000.0);
    for (std::size_t i = 0; i < all.size(); ++i)
        ASSERT_EQ(all[i], i == all.size() / 2 ? 1.0 : 0.0) << i;
    const std::vector<float> input = sines(5000, 48000.0, {{440.0, 0.8}});
    std::vector<float> band;
    ExtractBand(input.data(), input.size(), 48000.0, 0.0, 24000.0, band);
    // No margin is needed here: with a single non-zero tap, no sample draws on anything past the
    // ends.
    expectNear(band, input, 0, 1e-6, "the whole band");
}

} // namespace
} // namespace calvento::companion
