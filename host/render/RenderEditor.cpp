// The render command's instances and settings: for a render of one file, an editor session on
// one instance per channel; for a file of a render over several, instances that take the
// values the run's editor chose.
#include "host/render/RenderRun.h"

#include "host/editor/EditorSession.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

namespace calvento::host
{

// The editor opens on the first instance, as a user opens the plug-in's window: the tools and
// band are chosen there, and the other channels' instances take the first one's values, as
// the instances of a multi-mono insert move together. The --set values come last, on every
// instance. A tool the process request cannot list is refused before the render starts, with
// a report of the refusal when one is asked for.
int RenderRun::openEditor(int channels, float sampleRate, std::string& message)
{
    int status = kExitOk;
    mEditor = EditorSession::open(mSession, EditorSession::Instances{sampleRate, true, channels},
                                  mOptions.choices.stateFile, status, message);
    if (mEditor == nullptr)
    {
        return status == kExitError ? fail(message, message) : status;
    }
    status = mEditor->choose(mOptions.choices, message);
    if (status != kExitOk)
    {
        return status;
    }
    ShownStatus shown;
    status = mEditor->refuseUnrenderable(shown, message);
    if (status == kExitOk)
    {
        return kExitOk;
    }
    mReport.hasStatusLine = shown.shown;
    mReport.statusText = shown.text;
    mReport.statusColour = shown.colour;
    mReport.error = message;
    std::string error;
    if (!mOptions.reportFile.empty() && !SaveRenderReport(mReport, mOptions.reportFile, error))
    {
        message += "\n" + error;
    }
    return status;
}

// A file of a run over several: every instance takes the values of the instance whose editor
// chose them.
int RenderRun::takeSettings(int channels, float sampleRate,
                            std::vector<std::unique_ptr<PluginInstance>>& instances,
                            std::string& message)
{
    std::string error;
    for (int channel = 0; channel < channels; ++channel)
    {
        auto instance = PluginInstance::create(mSession, sampleRate, true, error);
        if (instance == nullptr)
        {
            return fail(message, error);
        }
        CopyValues(*mSettings, *instance);
        instances.push_back(std::move(instance));
    }
    return keepBandWithinRate(instances, message);
}

// A run over several files chose its band in an editor at the highest rate of the inputs: a
// file of a lower rate takes the band up to its own limit, half its sample rate, and a band
// that lies wholly above that limit fails the file.
int RenderRun::keepBandWithinRate(std::vector<std::unique_ptr<PluginInstance>>& instances,
                                  std::string& message)
{
    const ChoicesRan asked =
        ChoicesOf(ValuesOf(*instances.front()), nullptr, static_cast<float>(mReport.sampleRate));
    const long limit = static_cast<long>(static_cast<float>(mReport.sampleRate) * 0.5f);
    if (!asked.band || asked.high <= limit)
    {
        return kExitOk;
    }
    if (limit - asked.low < 20)
    {
        message = "the band " + std::to_string(asked.low) + ":" + std::to_string(asked.high) +
                  " lies above this file's limit of " + std::to_string(limit) +
                  " Hz (half its sample rate); it was not rendered";
        return kExitError;
    }
    for (const auto& instance : instances)
    {
        instance->setParameter(kMaxFrequencyId, EncodeFrequency(static_cast<double>(limit)));
    }
    return kExitOk;
}

} // namespace calvento::host
