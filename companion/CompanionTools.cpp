/*
 * Holds the table of tools and presets, and applies one chosen tool to a signal handed over in
 * blocks. The constructor turns the preset into what the tool works with, such as a filter pole or
 * a fade length. A tool that needs the whole signal takes a gathering pass first, and apply() then
 * reads its result; the others can go straight to apply(). restart() clears only the filter's
 * memory, so the gathered value survives it. Fades find their place from the block's absolute
 * start.
 */
#include "companion/CompanionTools.h"

#include <algorithm>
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

// Rounds to the nearest frame: 10 ms at 11025 Hz is 110.25, so 110. The limit is tested in double
// before the conversion, so a product too large for the integer type is never converted. A result
// of at most `count` also keeps the fade-out's start from going below zero.
std::uint64_t fadeFrames(double seconds, std::uint64_t count, double sampleRate)
{
    if (seconds == kWholeSelection)
        return count;
    const double frames = std::floor(seconds * sampleRate + 0.5);
    return frames >= static_cast<double>(count) ? count : static_cast<std::uint64_t>(frames);
}

std::vector<ToolPreset> fadePresets()
{
    return {{"10 ms", 0.010},  {"50 ms", 0.050}, {"100 ms", 0.100},
            {"500 ms", 0.500}, {"1 s", 1.0},     {"Whole selection", kWholeSelection}};
}

// Positions carry meaning here: moving or inserting an entry changes which tool or preset a
// request's number selects. The value of "Invert" is a placeholder that apply() does not read.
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

ToolStage::ToolStage(const Tool& tool, const ToolPreset& preset, std::uint64_t total,
                     double sampleRate)
    : mKind(tool.kind), mValue(preset.value), mTotal(total), mSampleRate(sampleRate)
{
    // At 48000 Hz a 20 Hz corner gives a pole of about 0.99738. The closer the pole is to 1, the
    // lower the corner and the longer the filter remembers.
    if (mKind == ToolKind::DcRemoval && mValue != 0.0)
        mPole = std::exp(-2.0 * kPi * mValue / mSampleRate);
    if (mKind == ToolKind::FadeIn || mKind == ToolKind::FadeOut)
        mFadeFrames = fadeFrames(mValue, mTotal, mSampleRate);
}

bool ToolStage::needsWholeSignal() const
{
    return (mKind == ToolKind::DcRemoval && mValue == 0.0) || mKind == ToolKind::Normalise;
}

// Run this pass once per stage: nothing clears mGathered, so a second pass would double the sum
// while mTotal stays the same.
void ToolStage::gather(const float* samples, std::size_t count)
{
    if (mKind == ToolKind::Normalise)
    {
        // The largest finite magnitude.
        for (std::size_t i = 0; i < count; ++i)
        {
            const double magnitude = std::fabs(static_cast<double>(samples[i]));
            if (std::isfinite(magnitude) && magnitude > mGathered)
                mGathered = magnitude;
        }
        return;
    }
    // Floating-point addition depends on order, so one running double across the blocks gives the
    // same sum however the signal is cut.
    for (std::size_t i = 0; i < count; ++i) // the sum, in order
        mGathered += samples[i];
}

void ToolStage::restart()
{
    mStarted = false;
    mPreviousIn = 0.0;
    mPreviousOut = 0.0;
}

void ToolStage::apply(float* samples, std::size_t count, std::uint64_t first)
{
    switch (mKind)
    {
    case ToolKind::DcRemoval:
        if (mValue == 0.0)
        {
            const double mean = mTotal > 0 ? mGathered / static_cast<double>(mTotal) : 0.0;
            for (std::size_t i = 0; i < count; ++i)
                samples[i] = static_cast<float>(static_cast<double>(samples[i]) - mean);
            break;
        }
        {
            // One-pole, one-zero DC blocker with unity gain at half the sample rate. It starts
            // as if the signal had stood at its first value forever, so a constant signal
            // becomes exact zeros.
            const double norm = (1.0 + mPole) / 2.0;
            // An empty block has no first sample to start from, so the start waits for the first
            // block that has one.
            if (!mStarted && count > 0)
            {
                mPreviousIn = samples[0];
                mPreviousOut = 0.0;
                mStarted = true;
            }
            for (std::size_t i = 0; i < count; ++i)
            {
                const double in = samples[i];
                // The feedback uses the unrounded double, not the stored float, so rounding to
                // float does not build up in the filter.
                const double out = norm * (in - mPreviousIn) + mPole * mPreviousOut;
                mPreviousIn = in;
                mPreviousOut = out;
                samples[i] = static_cast<float>(out);
            }
        }
        break;
    case ToolKind::Gain:
        scale(samples, count, DecibelsToFactor(mValue));
        break;
    case ToolKind::Polarity:
        for (std::size_t i = 0; i < count; ++i)
            samples[i] = -samples[i];
        break;
    // With n = 4 the factors are 0, 1/4, 2/4 and 3/4; frame 4 onwards is left as it is. A fade of
    // zero frames never enters the loop, so nothing is divided by zero.
    case ToolKind::FadeIn:
        // Frame i of a fade-in of n frames gets i / n: the first frame is silent.
        for (std::size_t i = 0; i < count && first + i < mFadeFrames; ++i)
            samples[i] = static_cast<float>(static_cast<double>(samples[i]) *
                                            static_cast<double>(first + i) /
                                            static_cast<double>(mFadeFrames));
        break;
    case ToolKind::FadeOut:
    {
        // The mirror image, ending on a silent frame.
        const std::uint64_t fadeStart = mTotal - mFadeFrames;
        // Skips the part of the block before the fade. With 10 samples and a fade of 4, the fade
        // starts at 6; a block of 4 starting at 4 begins at its index 2, and frames 6 to 9 get
        // 3/4, 2/4, 1/4 and 0.
        const std::size_t from =
            first >= fadeStart
                ? 0
                : static_cast<std::size_t>(std::min<std::uint64_t>(fadeStart - first, count));
        for (std::size_t i = from; i < count; ++i)
        {
            const std::uint64_t fromEnd = mTotal - 1 - (first + i);
            samples[i] =
                static_cast<float>(static_cast<double>(samples[i]) * static_cast<double>(fromEnd) /
                                   static_cast<double>(mFadeFrames));
        }
    }
    break;
    // Dividing by the peak first brings it to 1: a peak of 0.25 with a 0 dBFS target gives a
    // factor of 4.
    case ToolKind::Normalise:
        // Silence stays silent.
        if (mGathered > 0.0)
            scale(samples, count, DecibelsToFactor(mValue) / mGathered);
        break;
    }
}

} // namespace calvento::companion
