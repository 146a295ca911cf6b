// The render command's editor: opened on the first instance to choose the settings, the
// values every instance takes, and the tools the request cannot list.
#include "host/render/RenderRun.h"

#include "host/editor/EditorCommand.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

namespace calvento::host
{

// The editor opens on the first instance, as a user opens the plug-in's window: the tools and
// band are chosen there, and the other channels' instances take the first one's values, as
// the instances of a multi-mono insert move together. The --set values come last, on every
// instance.
int RenderRun::openEditor(std::vector<std::unique_ptr<PluginInstance>>& instances,
                          std::string& message)
{
    if (mSettings != nullptr)
    {
        for (const auto& instance : instances)
        {
            copyValues(*mSettings, *instance);
        }
        return keepBandWithinRate(instances, message);
    }
    PluginInstance& first = *instances.front();
    mEditor = PluginEditor::open(mSession, first, message);
    if (mEditor == nullptr)
    {
        return kExitError;
    }
    int status = ApplyEditorChoices(*mEditor, mLine.tools, mLine.band, message);
    if (status != kExitOk)
    {
        return status;
    }
    for (size_t i = 1; i < instances.size(); ++i)
    {
        copyValues(first, *instances[i]);
    }
    for (const auto& instance : instances)
    {
        status = ApplySettings(*instance, mLine.settings, message);
        if (status != kExitOk)
        {
            return status;
        }
    }
    return kExitOk;
}

// A run over several files chose its band in an editor at the highest rate of the inputs: a
// file of a lower rate takes the band up to its own limit, half its sample rate, and a band
// that lies wholly above that limit fails the file.
int RenderRun::keepBandWithinRate(std::vector<std::unique_ptr<PluginInstance>>& instances,
                                  std::string& message)
{
    const ChoicesRan asked = ChoicesOf(ValuesOf(*instances.front()), nullptr);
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

// A tool that --set switched on but that the process request cannot list is refused before
// the render starts (see RefuseUnlistedTools), with a report of the refusal when asked for.
// A render over several files was checked once, when its editor chose the settings.
int RenderRun::checkListedTools(PluginInstance& instance, std::string& message)
{
    if (mEditor == nullptr)
    {
        return kExitOk;
    }
    const int status = RefuseUnlistedTools(mLine, instance, *mEditor, mReport, message);
    std::string error;
    if (status != kExitOk && !mLine.reportFile.empty() &&
        !SaveRenderReport(mReport, mLine.reportFile, error))
    {
        message += "\n" + error;
    }
    return status;
}

void RenderRun::copyValues(PluginInstance& from, PluginInstance& to)
{
    std::vector<ParameterInfo> list;
    std::string ignored;
    if (!from.listParameters(list, ignored))
    {
        return;
    }
    for (const ParameterInfo& info : list)
    {
        to.setParameter(info.id, info.value);
    }
}

int RefuseUnlistedTools(const CommandLine& line, PluginInstance& instance, PluginEditor& editor,
                        RenderReport& report, std::string& message)
{
    double value = 0.0;
    if (instance.parameters().GetParameterNormalizedValue(kToolCountId, &value) != AAX_SUCCESS)
    {
        value = 0.0;
    }
    const int listed = std::clamp(DecodeWholeNumber(value), 1, kToolCount);
    std::string unlisted;
    for (const ParameterSetting& setting : line.settings)
    {
        for (int tool = listed + 1; tool <= kToolCount; ++tool)
        {
            double on = 0.0;
            if (setting.id == ToolSwitchId(tool) &&
                unlisted.find(setting.id + " ") == std::string::npos &&
                instance.parameters().GetParameterNormalizedValue(setting.id.c_str(), &on) ==
                    AAX_SUCCESS &&
                on >= 0.5)
            {
                unlisted += setting.id + " ";
            }
        }
    }
    if (unlisted.empty())
    {
        return kExitOk;
    }
    unlisted.pop_back();
    editor.timer();
    const LayoutDescription shown = editor.layout();
    if (const EditorView* status = shown.statusLine())
    {
        report.hasStatusLine = true;
        report.statusText = status->text;
        report.statusColour = status->fontColor;
    }
    message = "--set switches on " + unlisted + ", but the process request lists only tool" +
              (listed == 1 ? " 1" : "s 1 to " + std::to_string(listed)) + " (\"" + kToolCountId +
              "\" is " + std::to_string(DecodeWholeNumber(value)) + "); the editor says: \"" +
              report.statusText + "\"; nothing was rendered";
    report.error = message;
    return kExitError;
}

} // namespace calvento::host
