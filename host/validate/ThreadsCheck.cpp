// The threads check, as a workstation runs an AudioSuite render: the render passes on a worker
// thread (the host's offline thread), while this thread (the host's UI thread) applies the
// host's parameter updates, calls the editor's timer and writes automation at 30 Hz and plays
// random user gestures in the open editor. Built with ThreadSanitizer (the linux-tsan preset)
// this is where a race between the render and the editor shows.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/PluginEditor.h"
#include "host/validate/Check.h"
#include "host/validate/EditorGestures.h"
#include "host/validate/Flatness.h"
#include "host/validate/MemoryRender.h"
#include "host/validate/ValidatorPeer.h"
#include "plugin/protocol/ParameterIds.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

namespace calvento::host::validate
{
namespace
{

constexpr auto kTick = std::chrono::milliseconds(33); // 30 Hz
constexpr auto kLongest = std::chrono::seconds(120);
constexpr int kBlockFrames = 512;

// What the offline thread reports back.
struct RenderThreadState
{
    std::atomic<bool> stop{false};
    std::atomic<int> renders{0};
    std::mutex mutex;
    std::string error; // the first failure, under mutex
};

void RenderLoop(PluginInstance& instance, const std::vector<float>& input, int minimumRenders,
                RenderThreadState& state)
{
    std::vector<float> output;
    while (!state.stop.load() || state.renders.load() < minimumRenders)
    {
        std::string error;
        bool ok = RenderChannel(instance, input, kBlockFrames, output, error);
        for (size_t i = 0; ok && i < output.size(); ++i)
        {
            if (!std::isfinite(output[i]))
            {
                error = "sample " + std::to_string(i) + " of render " +
                        std::to_string(state.renders.load() + 1) + " is not a number";
                ok = false;
            }
        }
        if (!ok)
        {
            std::lock_guard<std::mutex> lock(state.mutex);
            state.error = error;
            state.renders = minimumRenders;
            return;
        }
        ++state.renders;
    }
}

// One round: an instance with its editor open, the renders on an offline thread of their own
// while this thread plays the host's and the user's part, until both have done their least.
// False once a failure is recorded.
bool PlayRound(const PluginSession& session, CheckContext& context, CheckResult& result,
               const std::vector<float>& input, int& renders, int& ticks)
{
    std::string error;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(session, 48000.0f, true, error);
    std::vector<ParameterInfo> list;
    if (instance == nullptr || !instance->listParameters(list, error))
    {
        result.fail("an instance cannot be made: " + error);
        return false;
    }
    std::vector<std::string> ids;
    std::vector<std::string> automated; // what the host's automation moves: the settings
    for (const ParameterInfo& info : list)
    {
        ids.push_back(info.id);
        if (info.id != kStatusId && info.id != kToolCountId)
            automated.push_back(info.id);
    }
    // The host applies values on its UI thread, 30 times a second, as workstations do.
    instance->host().setMode(HostController::Mode::Deferred);
    std::unique_ptr<PluginEditor> editor = PluginEditor::open(session, *instance, error);
    if (editor == nullptr)
    {
        result.fail("the editor does not open: " + error);
        return false;
    }
    instance->host().flush();
    instance->setParameter(ToolSwitchId(1), 1.0);
    instance->host().flush();

    const int minimumRenders = 2 * context.strictness;
    const int minimumTicks = 6 * context.strictness;
    RenderThreadState state;
    std::thread offline(RenderLoop, std::ref(*instance), std::cref(input), minimumRenders,
                        std::ref(state));
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    int roundTicks = 0;
    bool ok = true;
    std::uniform_int_distribution<size_t> pick(0, automated.size() - 1);
    std::uniform_real_distribution<double> value(0.0, 1.0);
    while (roundTicks < minimumTicks || state.renders.load() < minimumRenders)
    {
        if (std::chrono::steady_clock::now() - start > kLongest)
        {
            result.fail("the renders did not end within " +
                        std::to_string(std::chrono::seconds(kLongest).count()) + " s (" +
                        std::to_string(state.renders.load()) + " of " +
                        std::to_string(minimumRenders) + " done)");
            ok = false;
            break;
        }
        next += kTick;
        std::this_thread::sleep_until(next);
        ++roundTicks;
        instance->setParameter(automated[pick(context.random)], value(context.random));
        instance->host().flush();
        editor->timer();
        std::string gestureError;
        const std::string gesture = PlayRandomGesture(*editor, context.random, gestureError);
        instance->host().flush();
        std::string reason;
        if (!gestureError.empty() || !EditorHolds(*editor, *instance, ids, reason))
        {
            result.fail("during the render, after event " + std::to_string(ticks + roundTicks) +
                        " (" + gesture + "): " + (gestureError.empty() ? reason : gestureError));
            ok = false;
            break;
        }
    }
    state.stop = true;
    offline.join();
    instance->host().flush();
    editor->timer();
    if (!state.error.empty())
    {
        result.fail("the render on the offline thread: " + state.error);
        ok = false;
    }
    renders += state.renders.load();
    ticks += roundTicks;
    return ok;
}

} // namespace

void RunThreadsCheck(CheckContext& context, CheckResult& result)
{
    std::string error;
    std::unique_ptr<PluginSession> session = PluginSession::open(context.pluginPath, error);
    if (session == nullptr)
    {
        result.fail("the bundle does not load: " + error);
        return;
    }
    if (!context.peer->answer(error))
    {
        if (context.peer->otherListens())
            result.note(
                "not judged: the renders beside the editor (another program listens on the "
                "companion's port; a render waits on it for up to its own deadline of minutes)");
        else
            result.fail(error);
        return;
    }
    std::uniform_real_distribution<float> sample(-0.9f, 0.9f);
    std::vector<float> input(static_cast<size_t>(4800 * context.strictness));
    for (float& s : input)
        s = sample(context.random);

    // A round to warm up, then two whose heap, resident memory and handles must stay flat, as
    // over the load and editor cycles. Each round is an instance with its editor open and the
    // renders beside it, all released before the sample is taken.
    int renders = 0;
    int ticks = 0;
    ProcessSample samples[3];
    int roundRenders[3] = {0, 0, 0};
    for (int part = 0; part < 3; ++part)
    {
        const int before = renders;
        if (!PlayRound(*session, context, result, input, renders, ticks))
            break;
        roundRenders[part] = renders - before;
        // What the validator's companion keeps of the requests is let go before each sample.
        context.peer->takeRequests();
        context.peer->takeRefusals();
        samples[part] = ProcessSample::take();
        if (part == 2)
        {
            CheckResult flat(result.name(), context.seed);
            CheckFlat(samples[0], samples[1], samples[2],
                      std::min(roundRenders[1], roundRenders[2]), "render beside the editor", flat);
            for (const CheckFigure& figure : flat.figures())
                result.figure(figure.name, figure.value);
            for (const std::string& failure : flat.failures())
                result.fail(failure.substr(0, failure.rfind(" (seed")));
            for (const std::string& note : flat.notes())
                result.note(note);
        }
    }
    result.figure("renders", renders);
    result.figure("ticks", ticks);
    context.peer->silence();
    if (!session->close(error))
        result.fail(error);
}

} // namespace calvento::host::validate
