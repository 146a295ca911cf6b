#pragma once

// The processing tools of the reference companion: their names and presets as the
// parameters answer lists them, and the processing each one does. A tool's index in
// ToolCatalogue() is its index in a process request; a preset's index in its tool's list is
// the preset number of the request.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace calvento::companion
{

enum class ToolKind
{
    DcRemoval, // preset value: 0 subtracts the mean, otherwise a high-pass corner in Hz
    Gain,      // preset value: gain in dB
    Polarity,  // no preset value: inverts the signal
    FadeIn,    // preset value: length in seconds; negative means the whole selection
    FadeOut,   // as FadeIn
    Normalise, // preset value: target peak in dBFS
};

struct ToolPreset
{
    std::string name;
    double value;
};

struct Tool
{
    std::string name;
    ToolKind kind;
    std::vector<ToolPreset> presets;
};

// The tools in request order. Lives for the whole program.
const std::vector<Tool>& ToolCatalogue();

// One switched-on tool applied to a signal of `total` samples block by block, in order.
// Each sample is computed in double precision and stored back as a float, as the same tool
// over the whole signal at once would: the blocks give the same bits whatever their sizes.
// The tools that need the whole signal first (subtracting the mean, peak normalising) learn
// it in a pass of its own: gather() over every block of the tool's input, then apply().
class ToolStage
{
public:
    ToolStage(const Tool& tool, const ToolPreset& preset, std::uint64_t total, double sampleRate);

    bool needsWholeSignal() const;
    // Takes in the next block of the tool's input (blocks in order from the first sample).
    void gather(const float* samples, std::size_t count);
    // Back to the first sample: the state a pass starts from (what was gathered stays).
    void restart();
    // Processes the block that starts at sample `first` in place; blocks come in order from
    // the first sample after restart().
    void apply(float* samples, std::size_t count, std::uint64_t first);

private:
    ToolKind mKind;
    double mValue;
    std::uint64_t mTotal;
    double mSampleRate;
    double mGathered = 0.0;    // the sum (mean) or the largest finite magnitude (normalise)
    double mPole = 0.0;        // high-pass
    double mPreviousIn = 0.0;  // high-pass state
    double mPreviousOut = 0.0; // high-pass state
    bool mStarted = false;     // high-pass: the first sample has been seen
    std::uint64_t mFadeFrames = 0;
};

} // namespace calvento::companion
