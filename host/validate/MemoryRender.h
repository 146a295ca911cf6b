#pragma once

// The offline passes of one instance over samples held in memory, in the order the render
// command drives them: PreAnalyze, AnalyzeAudio per block, PostAnalyze, InitOutputBounds,
// PreRender, RenderAudio per block, PostRender. [host offline thread]

#include "host/driver/PluginInstance.h"

#include <string>
#include <vector>

namespace calvento::host::validate
{

// How the host hands the audio over: the block sizes in turn (the last one repeated until the
// selection ends; the last block is cut to what is left), and whether the render pass writes
// into the buffer it reads from (in place), as some workstations do.
struct BlockPlan
{
    std::vector<int> sizes;
    bool inPlace = false;
    // The largest block, the window size announced to PreAnalyze and PreRender.
    int largest() const;
};

// Renders one channel; `output` receives as many frames as `input`. False with a message when
// the plug-in refuses a pass.
bool RenderChannel(PluginInstance& instance, const std::vector<float>& input, int blockFrames,
                   std::vector<float>& output, std::string& error);
bool RenderChannel(PluginInstance& instance, const std::vector<float>& input, const BlockPlan& plan,
                   std::vector<float>& output, std::string& error);

// The instance's "Comm" status code as it reads now.
int StatusCode(PluginInstance& instance);

} // namespace calvento::host::validate
