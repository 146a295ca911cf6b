/*
 * Reads the tool and band choices out of normalized parameter values and renders them as a line of
 * text or as JSON. The values come through a lookup function, so ChoicesOf does not depend on an
 * instance; it converts numbers as the process request does and takes names from the layout's
 * rows. ChoicesText and WriteChoicesJson work from that result alone.
 */
#include "host/editor/ChoiceNames.h"

#include "host/output/JsonWriter.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>

namespace calvento::host
{
namespace
{

// The number the process request sends for a value: 0.49 added, truncated.
int RequestNumber(double value, double scale)
{
    // In floating point 0.29 * 100 comes out just below 29; the offset lifts it to about 29.49, so
    // truncation gives 29 and not 28.
    return TruncateToInt(value * scale + kRequestRoundingOffset);
}

} // namespace

ParameterValue ValuesOf(PluginInstance& instance)
{
    // The instance is captured by reference and must outlive the returned function.
    return [&instance](const std::string& id)
    {
        double value = 0.0;
        return instance.parameters().GetParameterNormalizedValue(id.c_str(), &value) == AAX_SUCCESS
                   ? value
                   : 0.0;
    };
}

ChoicesRan ChoicesOf(const ParameterValue& value, const LayoutDescription* layout, float sampleRate)
{
    ChoicesRan choices;
    const std::vector<ToolRow> rows =
        layout != nullptr ? layout->toolRows() : std::vector<ToolRow>{};
    // A stored 0.05 lists tools 1 to 5; a switch that is on for a later tool is then ignored.
    const int listed = std::clamp(RequestNumber(value(kToolCountId), 100.0), 1, kToolCount);
    for (int tool = 1; tool <= listed; ++tool)
    {
        // Exactly 0.5 leaves a tool off, whereas the band switch below counts 0.5 as on.
        if (!(value(ToolSwitchId(tool)) > 0.5))
            continue;
        ChoicesRan::Tool ran;
        ran.number = tool;
        ran.preset = RequestNumber(value(ToolPresetId(tool)), 100.0);
        // Fallbacks: the tool name stays when no row matches, the preset name also when the row
        // has no menu or the preset lies past its entries.
        ran.name = "tool " + std::to_string(tool);
        ran.presetName = "preset " + std::to_string(ran.preset);
        for (const ToolRow& row : rows)
        {
            if (row.tool != tool)
                continue;
            ran.name = row.name;
            if (row.menu != nullptr && ran.preset >= 0 &&
                static_cast<size_t>(ran.preset) < row.menu->entries.size())
                ran.presetName = row.menu->entries[static_cast<size_t>(ran.preset)];
        }
        choices.tools.push_back(ran);
    }
    if (!(value(kBandSwitchId) < 0.5))
    {
        choices.band = true;
        choices.low = RequestNumber(value(kMinFrequencyId), kFrequencyScale);
        choices.high = RequestNumber(value(kMaxFrequencyId), kFrequencyScale);
        if (sampleRate > 0.0f)
        {
            const RequestBand sent = HealedRequestBand(static_cast<int>(choices.low),
                                                       static_cast<int>(choices.high), sampleRate);
            choices.low = sent.low;
            choices.high = sent.high;
        }
    }
    return choices;
}

std::string ChoicesText(const ChoicesRan& choices)
{
    std::string text;
    for (const ChoicesRan::Tool& tool : choices.tools)
        text += (text.empty() ? "" : ", ") + tool.name + " \"" + tool.presetName + "\"";
    // Tested before the band is added, so a band without tools reads "no tool switched on, band
    // 200 to 4000 Hz".
    if (text.empty())
        text = "no tool switched on";
    if (choices.band)
        text +=
            ", band " + std::to_string(choices.low) + " to " + std::to_string(choices.high) + " Hz";
    return text;
}

void WriteChoicesJson(JsonWriter& json, const ChoicesRan& choices)
{
    json.key("tools").beginArray();
    for (const ChoicesRan::Tool& tool : choices.tools)
    {
        json.beginObject();
        json.key("number").number(tool.number);
        json.key("name").string(tool.name);
        json.key("preset").number(tool.preset);
        json.key("presetName").string(tool.presetName);
        json.endObject();
    }
    json.endArray();
    json.key("band");
    if (choices.band)
    {
        json.beginObject();
        json.key("low").number(static_cast<int64_t>(choices.low));
        json.key("high").number(static_cast<int64_t>(choices.high));
        json.endObject();
    }
    else
    {
        json.null();
    }
}

} // namespace calvento::host
