#pragma once

// The processing tools of the reference companion: their names and presets as the
// parameters answer lists them, and the processing each one does. A tool's index in
// ToolCatalogue() is its index in a process request; a preset's index in its tool's list is
// the preset number of the request.

#include <cstddef>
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

// Applies one tool with one preset to `count` samples in place. Each sample is computed in
// double precision and stored back as a float.
void ApplyTool(const Tool& tool, const ToolPreset& preset, float* samples, std::size_t count,
               double sampleRate);

} // namespace calvento::companion
