#include "companion/CompanionTools.h"

#include <cmath>

namespace calvento::companion
{
namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kWholeSelection = -1.0;

double DecibelsToFactor(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}

void scale(float* samples, std::size_t count, double factor)
{
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) * factor);
}

void subtractMean(float* samples, std::size_t count)
{
    if (count == 0)
        return;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += samples[i];
    const double mean = sum / static_cast<double>(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) - mean);
}

// One-pole, one-zero DC blocker with unity gain at half the sample rate. It starts as if the
// signal had stood at its first value forever, so a constant signal becomes exact zeros.
void highPass(float* samples, std::size_t count, double corner, double sampleRate)
{
    if (count == 0)
        return;
    const double pole = std::exp(-2.0 * kPi * corner / sampleRate);
    const double norm = (1.0 + pole) / 2.0;
    double previousIn = samples[0];
    double previousOut = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double in = samples[i];
        const double out = norm * (in - previousIn) + pole * previousOut;
        previousIn = in;
        previousOut = out;
        samples[i] = static_cast<float>(out);
    }
}

std::size_t fadeFrames(double seconds, std::size_t count, double sampleRate)
{
    if (seconds == kWholeSelection)
        return count;
    const double frames = std::floor(seconds * sampleRate + 0.5);
    return frames >= static_cast<double>(count) ? count : static_cast<std::size_t>(frames);
}

// Linear ramps: frame i of a fade-in of n frames gets i / n (the first frame is silent); a
// fade-out is its mirror image, ending on a silent frame.
void fadeIn(float* samples, std::size_t count, std::size_t frames)
{
    for (std::size_t i = 0; i < frames && i < count; ++i)
        samples[i] = static_cast<float>(static_cast<double>(samples[i]) * static_cast<double>(i) /
                                        static_cast<double>(frames));
}

void fadeOut(float* samples, std::size_t count, std::size_t frames)
{
    for (std::size_t j = 0; j < frames && j < count; ++j)
    {
        float& sample = samples[count - 1 - j];
        sample = static_cast<float>(static_cast<double>(sample) * static_cast<double>(j) /
                                    static_cast<double>(frames));
    }
}

// Scales so that the largest finite magnitude reaches the target. Silence stays silent.
void normalise(float* samples, std::size_t count, double targetDecibels)
{
    double peak = 0.0;
    for (std::size_t i = 0; i < count; ++i)
    {
        const double magnitude = std::fabs(static_cast<double>(samples[i]));
        if (std::isfinite(magnitude) && magnitude > peak)
            peak = magnitude;
    }
    if (peak > 0.0)
        scale(samples, count, DecibelsToFactor(targetDecibels) / peak);
}

std::vector<ToolPreset> fadePresets()
{
    return {{"10 ms", 0.010},  {"50 ms", 0.050}, {"100 ms", 0.100},
            {"500 ms", 0.500}, {"1 s", 1.0},     {"Whole selection", kWholeSelection}};
}

std::vector<Tool> makeCatalogue()
{
    return {
        {"DC removal",
         ToolKind::DcRemoval,
         {{"Subtract mean", 0.0}, {"High-pass 5 Hz", 5.0}, {"High-pass 20 Hz", 20.0}}},
        {"Gain",
         ToolKind::Gain,
         {{"-12 dB", -12.0},
          {"-6 dB", -6.0},
          {"-3 dB", -3.0},
          {"-1 dB", -1.0},
          {"+1 dB", 1.0},
          {"+3 dB", 3.0},
          {"+6 dB", 6.0}}},
        {"Polarity", ToolKind::Polarity, {{"Invert", 0.0}}},
        {"Fade in", ToolKind::FadeIn, fadePresets()},
        {"Fade out", ToolKind::FadeOut, fadePresets()},
        {"Peak normalise",
         ToolKind::Normalise,
         {{"0 dBFS", 0.0},
          {"-0.1 dBFS", -0.1},
          {"-1 dBFS", -1.0},
          {"-3 dBFS", -3.0},
          {"-6 dBFS", -6.0}}},
    };
}

} // namespace

const std::vector<Tool>& ToolCatalogue()
{
    static const std::vector<Tool> catalogue = makeCatalogue();
    return catalogue;
}

void ApplyTool(const Tool& tool, const ToolPreset& preset, float* samples, std::size_t count,
               double sampleRate)
{
    switch (tool.kind)
    {
    case ToolKind::DcRemoval:
        if (preset.value == 0.0)
            subtractMean(samples, count);
        else
            highPass(samples, count, preset.value, sampleRate);
        break;
    case ToolKind::Gain:
        scale(samples, count, DecibelsToFactor(preset.value));
        break;
    case ToolKind::Polarity:
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = -samples[i];
        break;
    case ToolKind::FadeIn:
        fadeIn(samples, count, fadeFrames(preset.value, count, sampleRate));
        break;
    case ToolKind::FadeOut:
        fadeOut(samples, count, fadeFrames(preset.value, count, sampleRate));
        break;
    case ToolKind::Normalise:
        normalise(samples, count, preset.value);
        break;
    }
}

} // namespace calvento::companion
