// The render check, one instance per channel as a multi-mono insert: with no companion the
// audio passes through bit for bit and "Comm" names the failed connect; with the validator's
// own companion every output sample is the companion's known processing of its input (over
// the table of RenderCases.h), the process request carries what the instance holds, and heap,
// resident memory and handles stay flat over repeated renders.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/PluginEditor.h"
#include "host/validate/Check.h"
#include "host/validate/Flatness.h"
#include "host/validate/MemoryRender.h"
#include "host/validate/ProfileState.h"
#include "host/validate/RenderCases.h"
#include "host/validate/ValidatorPeer.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace calvento::host::validate
{
namespace
{

constexpr int kMaxChannels = 8;
constexpr float kSampleRate = 48000.0f;

// Draws on the generator passed in, so the order of calls decides what each one gets. Random
// samples make a shifted, swapped or repeated block show up in the comparison.
std::vector<float> RandomAudio(std::mt19937_64& random, size_t frames)
{
    std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
    std::vector<float> audio(frames);
    for (float& s : audio)
        s = sample(random);
    return audio;
}

// Compares bytes, not values: 0.0 and -0.0 differ here, while equal NaN patterns match.
bool SameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

std::string Sample(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return text;
}

// The request the instances' settings make: one switch and preset per offered tool (tool 1's
// alone when none is offered), the band in hertz or the full band.
companion::ProcessSettings ExpectedSettings(const RenderCase& c,
                                            const std::vector<int>& storedPresets)
{
    companion::ProcessSettings settings;
    const size_t tools = static_cast<size_t>(std::max(1, c.offeredTools));
    settings.toolsOn.assign(tools, false);
    // Needs as many stored presets as tools; renderCase supplies 20, the most a case offers.
    // Presets of tools that are off stay in, as the request is expected to carry them too.
    settings.presets.assign(storedPresets.begin(), storedPresets.begin() + tools);
    for (const ToolChoice& choice : c.on)
        settings.toolsOn[static_cast<size_t>(choice.tool - 1)] = true;
    settings.rangeLow = c.band ? c.low : 0;
    // Without a band the upper edge is 48000 / 2 = 24000 Hz, which ApplyPeerProcessing treats as
    // the full band.
    settings.rangeHigh = c.band ? c.high : static_cast<long>(kSampleRate * 0.5f);
    return settings;
}

std::string DescribeSettings(const companion::ProcessSettings& settings)
{
    std::string text = "tools [";
    for (size_t i = 0; i < settings.toolsOn.size(); ++i)
        text += (i == 0 ? "" : ",") + std::string(settings.toolsOn[i] ? "on" : "off");
    text += "], presets [";
    for (size_t i = 0; i < settings.presets.size(); ++i)
        text += (i == 0 ? "" : ",") + std::to_string(settings.presets[i]);
    return text + "], band " + std::to_string(settings.rangeLow) + " to " +
           std::to_string(settings.rangeHigh) + " Hz";
}

// Vector comparison includes the length, so a request with one tool too many or too few differs,
// as does one with a wrong preset on a tool that is off.
bool SameSettings(const companion::ProcessSettings& a, const companion::ProcessSettings& b)
{
    return a.toolsOn == b.toolsOn && a.presets == b.presets && a.rangeLow == b.rangeLow &&
           a.rangeHigh == b.rangeHigh;
}

// Holds the session for the whole check while each render makes and drops its own instances.
// open() must have succeeded before any render, and close() has to be called explicitly, since a
// failure to close is reported only there.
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
    void withoutCompanion(size_t frames);
    // False once the render cannot be judged any further (a failure that ends the check, or
    // profile state in the way).
    bool withCompanion(const RenderCase& c, size_t frames);
    void repeated(int halfCycles);

private:
    // One render of `input` (one vector per channel) under `c`; false with the check failed.
    bool renderCase(const RenderCase& c, bool companion,
                    const std::vector<std::vector<float>>& input,
                    std::vector<std::vector<float>>& output, std::vector<int>& codes,
                    std::vector<int>& storedPresets);
    bool judgeCodes(const std::string& where, const std::vector<int>& codes);

    CheckContext& mContext;
    CheckResult& mResult;
    std::unique_ptr<PluginSession> mSession;
};

// Makes one instance per channel, sets them up through the editor and the host when a companion is
// there, renders the channels one after another and drops the instances. `input` needs one vector
// per channel. `storedPresets` comes back with 20 entries, all 0 without a companion. False means
// a failure is already recorded.
bool RenderProbe::renderCase(const RenderCase& c, bool companion,
                             const std::vector<std::vector<float>>& input,
                             std::vector<std::vector<float>>& output, std::vector<int>& codes,
                             std::vector<int>& storedPresets)
{
    const std::string where = c.describe();
    std::string error;
    std::vector<std::unique_ptr<PluginInstance>> instances;
    for (int ch = 0; ch < c.channels; ++ch)
    {
        instances.push_back(PluginInstance::create(*mSession, kSampleRate, true, error));
        if (instances.back() == nullptr)
        {
            mResult.fail(where + ": an instance cannot be made: " + error);
            return false;
        }
    }
    storedPresets.assign(20, 0);
    if (companion)
    {
        // As a user does: the editor asks the companion what it offers (and writes "NTools" and
        // "maxfr"); then the settings, the same on every instance of the insert. The presets of
        // tools left off get values too, so that a request naming another tool's preset shows.
        std::unique_ptr<PluginEditor> editor =
            PluginEditor::open(*mSession, *instances.front(), error);
        if (editor == nullptr)
        {
            mResult.fail(where + ": the editor does not open: " + error);
            return false;
        }
        double tools = 0.0;
        // The editor belongs to the first instance, so the count it wrote there is read here and
        // copied to the others below.
        instances.front()->parameters().GetParameterNormalizedValue(kToolCountId, &tools);
        const auto& offered = mContext.peer->offer().tools;
        for (size_t t = 0; t < 20; ++t)
        {
            const size_t presets = t < offered.size() ? offered[t].presets.size() : 0;
            // Spreads the presets over what each tool has: the second tool (t = 1) with 3 presets
            // gets (7 + 3) % 3 = 1. The case's own choices overwrite these values next.
            storedPresets[t] = presets > 1 ? static_cast<int>((t * 7 + 3) % presets) : 0;
        }
        for (const ToolChoice& choice : c.on)
            storedPresets[static_cast<size_t>(choice.tool - 1)] = choice.preset;
        for (auto& instance : instances)
        {
            instance->setParameter(kToolCountId, tools);
            for (int t = 1; t <= 20; ++t)
            {
                instance->setParameter(ToolSwitchId(t), 0.0);
                // Preset n is set as n hundredths: preset 57 becomes 0.57.
                instance->setParameter(ToolPresetId(t), storedPresets[t - 1] * 0.01);
            }
            for (const ToolChoice& choice : c.on)
                instance->setParameter(ToolSwitchId(choice.tool), 1.0);
            // With the band off its bounds still hold what a user set before switching it off.
            instance->setParameter(kBandSwitchId, c.band ? 1.0 : 0.0);
            // Frequencies are normalized over 192000 Hz, so 12000 Hz becomes 0.0625.
            instance->setParameter(kMinFrequencyId, (c.band ? c.low : 500) / 192000.0);
            instance->setParameter(kMaxFrequencyId, (c.band ? c.high : 9000) / 192000.0);
        }
    }
    output.assign(static_cast<size_t>(c.channels), {});
    codes.assign(static_cast<size_t>(c.channels), 0);
    for (int ch = 0; ch < c.channels; ++ch)
    {
        const size_t i = static_cast<size_t>(ch);
        if (!RenderChannel(*instances[i], input[i], c.blocks, output[i], error))
        {
            mResult.fail(where + ", channel " + std::to_string(ch + 1) + ": " + error);
            return false;
        }
        codes[i] = StatusCode(*instances[i]);
    }
    instances.clear();
    // The count means something only after clear() has released this render's instances; the
    // editor went with its block above.
    if (mSession->liveObjects() != 0)
    {
        mResult.fail(where + ": " + std::to_string(mSession->liveObjects()) +
                     " objects of the plug-in are alive after the render's instances went");
        return false;
    }
    return true;
}

// Renders 1 to 8 channels with the instances as created, since renderCase applies a case's tools
// and band only with a companion. A render that cannot be carried out ends the series; wrong audio
// or a wrong status is recorded and the series goes on.
void RenderProbe::withoutCompanion(size_t frames)
{
    for (int channels = 1; channels <= kMaxChannels; ++channels)
    {
        RenderCase c = RenderCases().front();
        c.channels = channels;
        // Even channel counts start with a block of 1000, odd ones with 777, then 64 repeats; 3
        // and 6 channels run in place. With 2 channels and 2123 frames that is 1000, 17 blocks of
        // 64 and a last one of 35.
        c.blocks = {{channels % 2 == 0 ? 1000 : 777, 64}, channels % 3 == 0};
        std::vector<std::vector<float>> input;
        for (int ch = 0; ch < channels; ++ch)
            input.push_back(RandomAudio(mContext.random, frames));
        std::vector<std::vector<float>> output;
        std::vector<int> codes;
        std::vector<int> presets;
        if (!renderCase(c, false, input, output, codes, presets))
            return;
        for (size_t ch = 0; ch < input.size(); ++ch)
        {
            const std::string where = "without a companion, " + std::to_string(channels) +
                                      " channel(s), channel " + std::to_string(ch + 1);
            if (!SameBits(input[ch], output[ch]))
                mResult.fail(where + ": the audio did not pass through unchanged");
            // The audio was judged first because it must pass through whatever the status says;
            // marks in the profile excuse only the status.
            const std::string profile =
                ProfileStateBehind(codes[ch], mContext.peer->profileFolder());
            if (!profile.empty())
                mResult.note("not judged: \"Comm\" after the renders without a companion, as the "
                             "exchange file could not be created; " +
                             profile);
            else if (codes[ch] != kStatusProcessConnect)
                mResult.fail(where + ": \"Comm\" holds " + std::to_string(codes[ch]) + " (" +
                             DescribeLinkStatus(codes[ch]) + "), not " +
                             std::to_string(kStatusProcessConnect) + " (" +
                             DescribeLinkStatus(kStatusProcessConnect) + ")");
        }
    }
}

// Stops at the first failed channel. False covers two outcomes: a note when marks in the profile
// explain the status, a failure otherwise, with the reasons the companion gave for refusing
// requests.
bool RenderProbe::judgeCodes(const std::string& where, const std::vector<int>& codes)
{
    for (size_t ch = 0; ch < codes.size(); ++ch)
    {
        if (!IsFailureStatus(codes[ch]))
            continue;
        const std::string profile = ProfileStateBehind(codes[ch], mContext.peer->profileFolder());
        if (!profile.empty())
        {
            // Every index taken by other renders' jobs: the profile's state, not the plug-in's.
            mResult.note("not judged: the renders with a companion, as the exchange "
                         "file could not be created; " +
                         profile);
            return false;
        }
        std::string refusals;
        for (const std::string& reason : mContext.peer->takeRefusals())
            refusals += "; the companion refused a request: " + reason;
        mResult.fail(where + ", channel " + std::to_string(ch + 1) + ": the render failed with " +
                     std::to_string(codes[ch]) + " (" + DescribeLinkStatus(codes[ch]) + ")" +
                     refusals);
        return false;
    }
    return true;
}

// The offer has to stand before the render, since the editor asks for it. After the render the
// status codes come first, then the requests, then the samples. Wrong requests or samples are
// recorded as failures but still return true, so the caller must look at the result as well.
bool RenderProbe::withCompanion(const RenderCase& c, size_t frames)
{
    std::string error;
    if (!mContext.peer->answer(MakeOffer(c.offeredTools, c.offerKind), error))
    {
        mResult.fail(error);
        return false;
    }
    // What is left from an earlier render is thrown away, so that the count below covers this one
    // alone.
    mContext.peer->takeRequests();
    mContext.peer->takeRefusals();
    std::vector<std::vector<float>> input;
    for (int ch = 0; ch < c.channels; ++ch)
        input.push_back(RandomAudio(mContext.random, frames));
    std::vector<std::vector<float>> output;
    std::vector<int> codes;
    std::vector<int> storedPresets;
    if (!renderCase(c, true, input, output, codes, storedPresets))
        return false;
    const std::string where = c.describe();
    if (!judgeCodes(where, codes))
        return false;

    const companion::ProcessSettings expected = ExpectedSettings(c, storedPresets);
    const std::vector<companion::ProcessSettings> requests = mContext.peer->takeRequests();
    if (requests.size() != static_cast<size_t>(c.channels))
        mResult.fail(where + ": the companion was sent " + std::to_string(requests.size()) +
                     " process request(s) for " + std::to_string(c.channels) + " channel(s)");
    for (const companion::ProcessSettings& request : requests)
    {
        if (!SameSettings(request, expected))
        {
            mResult.fail(where + ": the process request asks for " + DescribeSettings(request) +
                         "; the instance holds " + DescribeSettings(expected));
            // All requests of the insert are due to be the same, so the first wrong one tells
            // enough.
            break;
        }
    }
    for (size_t ch = 0; ch < input.size(); ++ch)
    {
        std::vector<float> wanted = input[ch];
        // The expected output comes from the settings the instances hold, not from the request
        // received, so a wrong request cannot excuse a wrong sample.
        ApplyPeerProcessing(wanted, kSampleRate, expected);
        size_t wrong = 0;
        size_t first = 0;
        for (size_t i = 0; i < wanted.size(); ++i)
        {
            // wrong++ is reached only on a mismatch and is 0 only at the first, so `first` keeps
            // the earliest differing frame. Bits are compared, so even a rounding in the last
            // digit counts.
            if (std::memcmp(&wanted[i], &output[ch][i], sizeof(float)) != 0 && wrong++ == 0)
                first = i;
        }
        if (wrong == 0)
            continue;
        mResult.fail(
            where + ", channel " + std::to_string(ch + 1) + ": " + std::to_string(wrong) + " of " +
            std::to_string(wanted.size()) +
            " samples differ from the companion's processing; the first at frame " +
            std::to_string(first) + ": " + Sample(output[ch][first]) + " where " +
            Sample(wanted[first]) + " is due" +
            (output[ch][first] == input[ch][first] ? " (the input's sample, unprocessed)" : ""));
    }
    return true;
}

// Takes three samples of the process: after the warm-up, after one half and after both. With
// halfCycles 4 that is before render 3, after render 6 and after render 10, counting from 0, so
// each half spans 4 renders. The warm-up keeps first-use allocations out of the comparison.
void RenderProbe::repeated(int halfCycles)
{
    const RenderCase& c = RenderCases()[1];
    const size_t frames = 4800;
    constexpr int kWarmUp = 3;
    ProcessSample samples[3];
    for (int n = 0; n < kWarmUp + 2 * halfCycles; ++n)
    {
        if (n == kWarmUp)
            samples[0] = ProcessSample::take();
        if (!withCompanion(c, frames))
            return;
        if (n == kWarmUp + halfCycles - 1)
            samples[1] = ProcessSample::take();
    }
    samples[2] = ProcessSample::take();
    mResult.figure("repeatedRenders", 2 * halfCycles);
    CheckResult part(mResult.name(), mContext.seed);
    CheckFlat(samples[0], samples[1], samples[2], halfCycles, "render", part);
    for (const CheckFigure& figure : part.figures())
        mResult.figure("repeated." + figure.name, figure.value);
    // The text from the last " (seed" on is cut; where it is absent, rfind gives npos and substr
    // keeps the whole text.
    for (const std::string& failure : part.failures())
        mResult.fail("repeated renders of " + c.describe() + ": " +
                     failure.substr(0, failure.rfind(" (seed")));
    for (const std::string& note : part.notes())
        mResult.note(note);
}

} // namespace

// Runs the renders without a companion while the peer is silent, then the table with it answering,
// then the repeated renders. Another program on the port leaves a part unjudged with a note, not
// failed.
void RunRenderCheck(CheckContext& context, CheckResult& result)
{
    RenderProbe probe(context, result);
    std::string error;
    if (!probe.open(error))
    {
        result.fail("the bundle does not load: " + error);
        return;
    }
    // Lengthens the renders: the ones without a companion have 2123 frames at strictness 1 and
    // 4123 at 2. Values below 1 count as 1.
    const size_t strictness = static_cast<size_t>(std::max(1, context.strictness));
    ValidatorPeer& peer = *context.peer;
    if (peer.silence())
        probe.withoutCompanion(2000 * strictness + 123);
    else
        result.note("not judged: the renders without a companion (another program "
                    "listens on the companion's port)");
    peer.answer(error);
    if (peer.otherListens())
    {
        result.note("not judged: the renders with a companion, sample for sample "
                    "(another program listens on the companion's port, so the "
                    "validator cannot be the companion whose processing it knows)");
        probe.close();
        return;
    }
    const std::string profile = DescribeInFlightMarks(FindInFlightMarks(peer.profileFolder()));
    if (!profile.empty())
        result.note(profile);
    size_t frames = 0;
    bool judged = true;
    for (const RenderCase& c : RenderCases())
    {
        if (!probe.withCompanion(c, c.frames * strictness))
        {
            judged = false;
            break;
        }
        // Only cases judged to the end are counted. The full table at strictness 1 comes to 71214
        // frames over all channels.
        frames += c.frames * strictness * static_cast<size_t>(c.channels);
    }
    result.figure("renderCases", static_cast<double>(RenderCases().size()));
    result.figure("framesCompared", static_cast<double>(frames));
    // Repeating a render that already fails would only repeat its failure. Strictness 1 and 2 give
    // halves of 4 renders, strictness 3 gives 6.
    if (judged && result.passed())
        probe.repeated(std::max(4, 2 * context.strictness));
    // Leaves the peer with a plain offer and silent, whichever case came last.
    peer.answer(MakeOffer(6, OfferKind::Plain), error);
    peer.silence();
    probe.close();
}

} // namespace calvento::host::validate
