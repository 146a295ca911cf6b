// The editor check: open/close cycles with and without a companion answering (heap, handles
// and, on Windows, GDI objects flat; on Windows also cycles in a real window), then random
// user gestures, after each of which the editor must hold: views inside the frame, values in
// range, every touch released.

#include "host/driver/PluginInstance.h"
#include "host/driver/PluginSession.h"
#include "host/editor/EditorWindow.h"
#include "host/editor/PluginEditor.h"
#include "host/validate/Check.h"
#include "host/validate/EditorGestures.h"
#include "host/validate/EditorOffers.h"
#include "host/validate/Flatness.h"
#include "host/validate/ValidatorPeer.h"

#include <algorithm>
#include <filesystem>

namespace calvento::host::validate
{
namespace
{

class EditorProbe
{
public:
    EditorProbe(CheckContext& context, CheckResult& result) : mContext(context), mResult(result) {}

    bool open(std::string& error);
    void close();
    // Open/close cycles, `label` naming the companion's part in them.
    void cycles(const std::string& label, bool realWindow);
    void gestures(int count, const std::string& label);
    void offers() { CheckEditorOffers(mContext, mResult, *mSession, mIds); }

private:
    // One instance, one editor built, checked and closed again. False once a failure is
    // recorded.
    bool cycle(const std::string& label, bool realWindow);

    CheckContext& mContext;
    CheckResult& mResult;
    std::unique_ptr<PluginSession> mSession;
    std::vector<std::string> mIds;
};

bool EditorProbe::open(std::string& error)
{
    mSession = PluginSession::open(mContext.pluginPath, error);
    if (mSession == nullptr)
        return false;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*mSession, 48000.0f, false, error);
    std::vector<ParameterInfo> list;
    if (instance == nullptr || !instance->listParameters(list, error))
        return false;
    for (const ParameterInfo& info : list)
        mIds.push_back(info.id);
    return true;
}

void EditorProbe::close()
{
    std::string error;
    if (mSession != nullptr && !mSession->close(error))
        mResult.fail(error);
}

bool EditorProbe::cycle(const std::string& label, bool realWindow)
{
    std::string error;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*mSession, 48000.0f, false, error);
    if (instance == nullptr)
    {
        mResult.fail(label + ": an instance cannot be made: " + error);
        return false;
    }
    if (realWindow)
    {
        // A second editor in a real window of its size, drawn and read back as a picture.
        const std::string picture =
            (std::filesystem::temp_directory_path() / "calvento-validate-editor.png").string();
        const bool drawn = WriteEditorWindowPicture(*mSession, *instance, picture, error);
        std::error_code ignored;
        std::filesystem::remove(picture, ignored);
        if (!drawn)
        {
            mResult.fail(label + " in a real window: " + error);
            return false;
        }
        return true;
    }
    std::unique_ptr<PluginEditor> editor = PluginEditor::open(*mSession, *instance, error);
    if (editor == nullptr)
    {
        mResult.fail(label + ": the editor does not open: " + error);
        return false;
    }
    std::string reason;
    if (!EditorHolds(*editor, *instance, mIds, reason))
    {
        mResult.fail(label + ": right after it opened, " + reason);
        return false;
    }
    editor.reset();
    return true;
}

void EditorProbe::cycles(const std::string& label, bool realWindow)
{
    if (realWindow)
    {
        // Windows need a desktop (under Wine an X display): without one the cycles are skipped.
        CheckResult trial(label, mContext.seed);
        std::swap(trial, mResult);
        const bool opened = cycle(label, true);
        std::swap(trial, mResult);
        if (!opened)
        {
            mResult.note("not judged: the real-window cycles, as no window could be opened "
                         "(" +
                         trial.failures().front() + ")");
            return;
        }
    }
    constexpr int kWarmUp = 4;
    for (int i = 0; i < kWarmUp; ++i)
    {
        if (!cycle(label, realWindow))
            return;
    }
    const int half = std::max(4, 2 * mContext.strictness);
    ProcessSample samples[3];
    samples[0] = ProcessSample::take();
    for (int part = 1; part <= 2; ++part)
    {
        for (int i = 0; i < half; ++i)
        {
            if (!cycle(label, realWindow))
                return;
        }
        samples[part] = ProcessSample::take();
    }
    const int count = 2 * half;
    CheckResult part(label, mContext.seed);
    CheckFlat(samples[0], samples[1], samples[2], half, "editor open/close cycle", part);
    for (const CheckFigure& figure : part.figures())
        mResult.figure(label + "." + figure.name, figure.value);
    for (const std::string& failure : part.failures())
        mResult.fail(label + ": " + failure.substr(0, failure.rfind(" (seed")));
    for (const std::string& note : part.notes())
        mResult.note(note);
    mResult.figure(label + ".cycles", count);
}

void EditorProbe::gestures(int count, const std::string& label)
{
    std::string error;
    std::unique_ptr<PluginInstance> instance =
        PluginInstance::create(*mSession, 48000.0f, false, error);
    std::unique_ptr<PluginEditor> editor =
        instance != nullptr ? PluginEditor::open(*mSession, *instance, error) : nullptr;
    if (editor == nullptr)
    {
        mResult.fail(label + ": the editor does not open: " + error);
        return;
    }
    for (int n = 1; n <= count; ++n)
    {
        error.clear();
        const std::string gesture = PlayRandomGesture(*editor, mContext.random, error);
        std::string reason;
        if (!error.empty())
        {
            mResult.fail(label + ", event " + std::to_string(n) + " (" + gesture + "): " + error);
            return;
        }
        if (!EditorHolds(*editor, *instance, mIds, reason))
        {
            mResult.fail(label + ", after event " + std::to_string(n) + " (" + gesture +
                         "): " + reason);
            return;
        }
    }
    mResult.figure(label + ".events", count);
}

} // namespace

void RunEditorCheck(CheckContext& context, CheckResult& result)
{
    EditorProbe probe(context, result);
    std::string error;
    if (!probe.open(error))
    {
        result.fail("an instance cannot be made: " + error);
        probe.close();
        return;
    }
    ValidatorPeer& peer = *context.peer;
    if (peer.answer(error))
    {
        probe.cycles("withCompanion", false);
        probe.gestures(100 * context.strictness, "withCompanion");
        probe.offers();
    }
    else if (peer.otherListens())
    {
        // One editor, whose opening the plug-in bounds by its own deadline, and gestures in it.
        result.note(
            "not judged: the editor with the validator's companion, over its offers of 0 to 20 "
            "tools, and its open/close cycles (another program listens on the companion's port)");
        probe.gestures(20 * context.strictness, "againstAnotherProgram");
    }
    else
        result.fail(error);
    if (peer.silence())
    {
        probe.cycles("withoutCompanion", false);
        probe.gestures(20 * context.strictness, "withoutCompanion");
    }
    else
    {
        result.note(
            "not judged: the editor's open/close cycles without a companion (another program "
            "listens on the companion's port)");
    }
    // Each editor in a real window asks the companion again: against another program on the
    // port each opening could take the editor's whole deadline, so they are not run then.
    if (EditorWindowsSupported() && peer.otherListens())
        result.note("not judged: the editor's real-window cycles (another program "
                    "listens on the companion's port)");
    else if (EditorWindowsSupported())
        probe.cycles("realWindow", true);
    probe.close();
}

} // namespace calvento::host::validate
