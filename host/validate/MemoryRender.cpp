/*
 * Runs a plug-in instance's processor over samples held in memory, first the analysis pass and
 * then the render pass, without files. The shorter RenderChannel wraps a single block size in a
 * plan and calls the longer one.
 */
#include "host/validate/MemoryRender.h"

#include "host/driver/MemoryBlocks.h"
#include "host/driver/OfflinePasses.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>

namespace calvento::host::validate
{

int BlockPlan::largest() const
{
    // Starting at 1 gives a usable block size even for a plan without sizes.
    int largest = 1;
    for (const int size : sizes)
        largest = std::max(largest, size);
    return largest;
}

bool RenderChannel(PluginInstance& instance, const std::vector<float>& input, int blockFrames,
                   std::vector<float>& output, std::string& error)
{
    BlockPlan plan;
    plan.sizes = {blockFrames};
    return RenderChannel(instance, input, plan, output, error);
}

bool RenderChannel(PluginInstance& instance, const std::vector<float>& input, const BlockPlan& plan,
                   std::vector<float>& output, std::string& error)
{
    // Without a processor the call ends here, with `output` untouched.
    AAX_CHostProcessor* processor = instance.processor();
    if (processor == nullptr)
    {
        error = "the instance has no host processor";
        return false;
    }
    const int64_t frames = static_cast<int64_t>(input.size());
    // The passes are set up for the largest block of the plan, so that smaller ones fit as well.
    OfflinePasses passes(*processor, plan.largest());
    MemoryBlocks selection(input.data(), frames, plan.sizes);
    if (passes.analyse(selection, error) != OfflinePasses::End::Done)
    {
        return false;
    }
    // In place the host's one buffer holds the selection when the pass starts; otherwise the
    // output buffer holds something else, so that a block left unwritten shows.
    if (plan.inPlace)
        output = input;
    else
        output.assign(input.size(), -7.0f);
    // In place, source and sink share `output`'s storage, so it must not be resized from here on.
    // Otherwise `output` must be a different vector from `input`, or the fill above would wipe the
    // selection.
    MemoryBlocks blocks(plan.inPlace ? output.data() : input.data(), frames, plan.sizes);
    MemorySink sink(output.data());
    return passes.render(blocks, sink, error) == OfflinePasses::End::Done;
}

int StatusCode(PluginInstance& instance)
{
    // The status travels as a normalized parameter value and has to be decoded to its whole
    // number.
    double value = 0.0;
    instance.parameters().GetParameterNormalizedValue(kStatusId, &value);
    return DecodeWholeNumber(value);
}

} // namespace calvento::host::validate
