// The render check, over 1 to 8 channels (one instance per channel, as a multi-mono insert):
// with no companion the audio passes through bit for bit and "Comm" names the failed connect;
// with a companion answering (the validator's own, or whatever listens on the port) the same
// input rendered twice gives the same output, with a success status.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/PluginEditor.h"
#include "host/validate/Check.h"
#include "host/validate/MemoryRender.h"
#include "host/validate/ValidatorPeer.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"

#include <cstring>

namespace calvento::host::validate
{
namespace
{

constexpr int kMaxChannels = 8;
constexpr int kBlockFrames = 1000; // not a power of two: the last block is a short one

std::vector<float> RandomAudio(std::mt19937_64& random, size_t frames)
{
    std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
    std::vector<float> audio(frames);
    for (float& s : audio)
        s = sample(random);
    return audio;
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

class RenderProbe
{
public:
    RenderProbe(CheckContext& context, CheckResult& result) : mContext(context), mResult(result) {}
    bool open(std::string& error)
    {
        mSession = PluginSession::open(mContext.pluginPath, error);
        return mSession != nullptr;
    }
    void close()
    {
        std::string error;
        if (mSession != nullptr && !mSession->close(error))
            mResult.fail(error);
    }
    // `channels` instances; with a companion, the first one's editor chooses the first tool and
    // the others take its values.
    bool renderAll(int channels, bool companion, const std::vector<std::vector<float>>& input,
                   std::vector<std::vector<float>>& output, std::vector<int>& codes);
    void withoutCompanion(size_t frames);
    void withCompanion(size_t frames, bool own);

private:
    CheckContext& mContext;
    CheckResult& mResult;
    std::unique_ptr<PluginSession> mSession;
};

bool RenderProbe::renderAll(int channels, bool companion,
                            const std::vector<std::vector<float>>& input,
                            std::vector<std::vector<float>>& output, std::vector<int>& codes)
{
    const std::string where = std::to_string(channels) + " channel(s)";
    std::string error;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int c = 0; c < channels; ++c)
    {
        instances.push_back(PluginInstance::create(*mSession, 48000.0f, true, error));
        if (instances.back() == nullptr)
        {
            mResult.fail(where + ": an instance cannot be made: " + error);
            return false;
        }
    }
    if (companion)
    {
        // As a user does: the editor asks the companion what it offers (and writes "NTools");
        // then the first tool is switched on, on every instance of the insert.
        std::unique_ptr<PluginEditor> editor =
            PluginEditor::open(*mSession, *instances.front(), error);
        if (editor == nullptr)
        {
            mResult.fail(where + ": the editor does not open: " + error);
            return false;
        }
        double tools = 0.0;
        instances.front()->parameters().GetParameterNormalizedValue(kToolCountId, &tools);
        for (auto& instance : instances)
        {
            instance->setParameter(kToolCountId, tools);
            instance->setParameter(ToolSwitchId(1), 1.0);
        }
    }
    output.assign(static_cast<size_t>(channels), {});
    codes.assign(static_cast<size_t>(channels), 0);
    for (int c = 0; c < channels; ++c)
    {
        const size_t i = static_cast<size_t>(c);
        if (!RenderChannel(*instances[i], input[i], kBlockFrames, output[i], error))
        {
            mResult.fail(where + ", channel " + std::to_string(c + 1) + ": " + error);
            return false;
        }
        codes[i] = StatusCode(*instances[i]);
    }
    instances.clear();
    if (mSession->liveObjects() != 0)
    {
        mResult.fail(where + ": " + std::to_string(mSession->liveObjects()) +
                     " objects of the plug-in are alive after the render's instances went");
        return false;
    }
    return true;
}

void RenderProbe::withoutCompanion(size_t frames)
{
    for (int channels = 1; channels <= kMaxChannels; ++channels)
    {
        std::vector<std::vector<float>> input;
        for (int c = 0; c < channels; ++c)
            input.push_back(RandomAudio(mContext.random, frames));
        std::vector<std::vector<float>> output;
        std::vector<int> codes;
        if (!renderAll(channels, false, input, output, codes))
            return;
        for (size_t c = 0; c < input.size(); ++c)
        {
            const std::string where = "without a companion, " + std::to_string(channels) +
                                      " channel(s), channel " + std::to_string(c + 1);
            if (!SameBits(input[c], output[c]))
                mResult.fail(where + ": the audio did not pass through unchanged");
            if (codes[c] != kStatusProcessConnect)
                mResult.fail(where + ": \"Comm\" holds " + std::to_string(codes[c]) + " (" +
                             DescribeLinkStatus(codes[c]) + "), not " +
                             std::to_string(kStatusProcessConnect) + " (" +
                             DescribeLinkStatus(kStatusProcessConnect) + ")");
        }
    }
}

void RenderProbe::withCompanion(size_t frames, bool own)
{
    for (int channels = 1; channels <= kMaxChannels; ++channels)
    {
        std::vector<std::vector<float>> input;
        for (int c = 0; c < channels; ++c)
            input.push_back(RandomAudio(mContext.random, frames));
        std::vector<std::vector<float>> first;
        std::vector<std::vector<float>> second;
        std::vector<int> codes;
        if (!renderAll(channels, true, input, first, codes))
            return;
        for (size_t c = 0; c < codes.size(); ++c)
        {
            if (IsFailureStatus(codes[c]))
            {
                mResult.fail("with a companion, " + std::to_string(channels) +
                             " channel(s), channel " + std::to_string(c + 1) +
                             ": the render failed with " + std::to_string(codes[c]) + " (" +
                             DescribeLinkStatus(codes[c]) + ")");
                return;
            }
            if (own && SameBits(input[c], first[c]))
                mResult.fail("with a companion, " + std::to_string(channels) +
                             " channel(s), channel " + std::to_string(c + 1) +
                             ": the output is the input, though a tool was switched on");
        }
        if (!renderAll(channels, true, input, second, codes))
            return;
        for (size_t c = 0; c < first.size(); ++c)
        {
            if (!SameBits(first[c], second[c]))
                mResult.fail("with a companion, " + std::to_string(channels) +
                             " channel(s), channel " + std::to_string(c + 1) +
                             ": the same input rendered twice gave different outputs");
        }
    }
}

} // namespace

void RunRenderCheck(CheckContext& context, CheckResult& result)
{
    RenderProbe probe(context, result);
    std::string error;
    if (!probe.open(error))
    {
        result.fail("the bundle does not load: " + error);
        return;
    }
    const size_t frames = static_cast<size_t>(2000 * context.strictness + 123);
    result.figure("framesPerChannel", static_cast<double>(frames));
    ValidatorPeer& peer = *context.peer;
    if (peer.silence())
        probe.withoutCompanion(frames);
    else
        result.notes().push_back("another program listens on the companion's port: the "
                                 "renders without a companion were not run");
    if (peer.answer(error))
        probe.withCompanion(frames, peer.ownCompanion());
    else
        result.fail(error);
    peer.silence();
    probe.close();
}

} // namespace calvento::host::validate
