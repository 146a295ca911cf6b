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

namespace
{

// The presets the tool's menu offers (the entries but the one the editor adds for a stored
// number it does not offer); -1 when the editor shows no menu for the tool.
int OfferedPresets(const LayoutDescription& shown, int tool)
{
    for (const ToolRow& row : shown.toolRows())
    {
        if (row.tool != tool || row.menu == nullptr)
            continue;
        int offered = 0;
        for (const std::string& entry : row.menu->entries)
        {
            const std::string mark = " (not offered)";
            if (entry.size() < mark.size() ||
                entry.compare(entry.size() - mark.size(), mark.size(), mark) != 0)
                ++offered;
        }
        return offered;
    }
    return -1;
}

} // namespace

int RefuseUnlistedTools(const CommandLine& line, PluginInstance& instance, PluginEditor& editor,
                        RenderReport& report, std::string& message)
{
    (void)line;
    AAX_IEffectParameters& parameters = instance.parameters();
    const auto read = [&parameters](const char* id)
    {
        double value = 0.0;
        return parameters.GetParameterNormalizedValue(id, &value) == AAX_SUCCESS ? value : 0.0;
    };
    const double count = read(kToolCountId);
    const int listed = std::clamp(DecodeWholeNumber(count), 1, kToolCount);
    const LayoutDescription shown = editor.layout();
    std::string unlisted;
    std::string unoffered;
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        if (!(read(ToolSwitchId(tool)) > 0.5))
            continue;
        if (tool > listed)
        {
            unlisted += std::string(unlisted.empty() ? "" : " ") + ToolSwitchId(tool);
            continue;
        }
        const int preset = DecodeWholeNumber(read(ToolPresetId(tool)));
        const int offered = OfferedPresets(shown, tool);
        if (offered >= 0 && (preset < 0 || preset >= offered))
        {
            unoffered += std::string(unoffered.empty() ? "" : "; ") + "tool " +
                         std::to_string(tool) + " has preset " + std::to_string(preset) + " (" +
                         ToolPresetId(tool) + "), but the companion offers " +
                         (offered == 1 ? std::string("only preset 0")
                                       : "presets 0 to " + std::to_string(offered - 1));
        }
    }
    if (unlisted.empty() && unoffered.empty())
    {
        return kExitOk;
    }
    editor.timer();
    const LayoutDescription after = editor.layout();
    if (const EditorView* status = after.statusLine())
    {
        report.hasStatusLine = true;
        report.statusText = status->text;
        report.statusColour = status->fontColor;
    }
    if (!unlisted.empty())
    {
        message = unlisted + (unlisted.find(' ') == std::string::npos ? " is" : " are") +
                  " switched on (by the saved state, --set or --tool), but the process request "
                  "lists only tool" +
                  (listed == 1 ? " 1" : "s 1 to " + std::to_string(listed)) + " (\"" +
                  kToolCountId + "\" is " + std::to_string(DecodeWholeNumber(count)) +
                  "); the editor says: \"" + report.statusText + "\"; nothing was rendered";
    }
    else
    {
        message = unoffered + "; choose one it offers (see 'calvento-host tools'); nothing was "
                              "rendered";
    }
    report.error = message;
    return kExitError;
}

} // namespace calvento::host
