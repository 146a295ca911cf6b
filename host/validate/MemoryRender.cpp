#include "host/validate/MemoryRender.h"

#include "platform/aax/AAX_CHostProcessor.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>

namespace calvento::host::validate
{
namespace
{

std::string Refused(const char* pass, AAX_Result result)
{
    return std::string(pass) + " failed with " + std::to_string(result);
}

// The blocks of a selection of `frames` frames under `plan`: (start, length) in turn.
std::vector<std::pair<int64_t, int32_t>> Blocks(int64_t frames, const BlockPlan& plan)
{
    std::vector<std::pair<int64_t, int32_t>> blocks;
    size_t next = 0;
    for (int64_t at = 0; at < frames;)
    {
        const int size = plan.sizes[std::min(next++, plan.sizes.size() - 1)];
        const int32_t length = static_cast<int32_t>(std::min<int64_t>(size, frames - at));
        blocks.emplace_back(at, length);
        at += length;
    }
    return blocks;
}

} // namespace

int BlockPlan::largest() const
{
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
    const int blockFrames = plan.largest();
    const auto blocks = Blocks(static_cast<int64_t>(input.size()), plan);
    AAX_CHostProcessor* processor = instance.processor();
    if (processor == nullptr)
    {
        error = "the instance has no host processor";
        return false;
    }
    const int64_t frames = static_cast<int64_t>(input.size());
    AAX_Result result = processor->PreAnalyze(1, blockFrames);
    if (result != AAX_SUCCESS)
    {
        error = Refused("PreAnalyze", result);
        return false;
    }
    for (const auto& [at, length] : blocks)
    {
        const float* inputs[1] = {input.data() + at};
        int32_t window = length;
        result = processor->AnalyzeAudio(inputs, 1, &window);
        if (result != AAX_SUCCESS)
        {
            error = Refused("AnalyzeAudio", result);
            return false;
        }
    }
    result = processor->PostAnalyze();
    int64_t start = 0;
    int64_t end = 0;
    if (result == AAX_SUCCESS)
        result = processor->InitOutputBounds(0, frames, &start, &end);
    if (result != AAX_SUCCESS || start != 0 || end != frames)
    {
        error = result != AAX_SUCCESS
                    ? Refused("PostAnalyze/InitOutputBounds", result)
                    : "the plug-in asked for output bounds " + std::to_string(start) + " to " +
                          std::to_string(end) + " for a selection of " + std::to_string(frames);
        return false;
    }
    result = processor->PreRender(1, 1, blockFrames);
    if (result != AAX_SUCCESS)
    {
        error = Refused("PreRender", result);
        return false;
    }
    // In place the host's one buffer holds the selection when the pass starts; otherwise the
    // output buffer holds something else, so that a block left unwritten shows.
    if (plan.inPlace)
        output = input;
    else
        output.assign(input.size(), -7.0f);
    for (const auto& [at, length] : blocks)
    {
        const float* inputs[1] = {(plan.inPlace ? output.data() : input.data()) + at};
        float* outputs[1] = {output.data() + at};
        int32_t window = length;
        result = processor->RenderAudio(inputs, 1, outputs, 1, &window);
        if (result != AAX_SUCCESS)
        {
            error = Refused("RenderAudio", result);
            return false;
        }
    }
    result = processor->PostRender();
    if (result != AAX_SUCCESS)
    {
        error = Refused("PostRender", result);
        return false;
    }
    return true;
}

int StatusCode(PluginInstance& instance)
{
    double value = 0.0;
    instance.parameters().GetParameterNormalizedValue(kStatusId, &value);
    return DecodeWholeNumber(value);
}

} // namespace calvento::host::validate
