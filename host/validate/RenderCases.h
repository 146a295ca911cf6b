#pragma once

// The settings the render check renders under, each a way a workstation and a user drive the
// plug-in: what the companion offers, which tools are on with which presets (the last tool,
// presets beyond 9), the band on or off, 1 to 8 channels, block sizes that vary within a run
// and end in a short block, separate or shared (in-place) input and output buffers.

#include "host/validate/MemoryRender.h"
#include "host/validate/PeerOffer.h"

#include <string>
#include <vector>

namespace calvento::host::validate
{

struct ToolChoice
{
    int tool;   // from 1
    int preset; // from 0
};

struct RenderCase
{
    int offeredTools;
    OfferKind offerKind;
    std::vector<ToolChoice> on;
    bool band;
    long low; // Hz, with the band on
    long high;
    int channels;
    BlockPlan blocks;
    size_t frames; // per channel, at strictness 1
    std::string describe() const;
};

const std::vector<RenderCase>& RenderCases();

} // namespace calvento::host::validate
