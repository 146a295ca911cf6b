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

} // namespace

bool RenderChannel(PluginInstance& instance, const std::vector<float>& input, int blockFrames,
                   std::vector<float>& output, std::string& error)
{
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
    for (int64_t at = 0; at < frames; at += blockFrames)
    {
        const float* inputs[1] = {input.data() + at};
        int32_t window = static_cast<int32_t>(std::min<int64_t>(blockFrames, frames - at));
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
    output.assign(input.size(), 0.0f);
    for (int64_t at = 0; at < frames; at += blockFrames)
    {
        const float* inputs[1] = {input.data() + at};
        float* outputs[1] = {output.data() + at};
        int32_t window = static_cast<int32_t>(std::min<int64_t>(blockFrames, frames - at));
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
