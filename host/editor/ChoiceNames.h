#pragma once

// What a render asks the companion to do, by name: the tools switched on (those the process
// request lists) with their presets, and the band, named as the editor's rows name them.

#include "host/driver/PluginInstance.h"
#include "host/editor/LayoutDescription.h"

#include <functional>
#include <string>
#include <vector>

namespace calvento::host
{

class JsonWriter;

struct ChoicesRan
{
    struct Tool
    {
        int number = 0; // 1 to 20
        std::string name;
        int preset = 0; // from 0
        std::string presetName;
    };
    std::vector<Tool> tools; // switched on, in tool order
    bool band = false;       // the band switched on: the tools process [low, high] alone
    long low = 0;
    long high = 0;
};

// A parameter's normalized value by identifier; 0 for one that cannot be read.
using ParameterValue = std::function<double(const std::string& id)>;

// The values of `instance`'s parameters.
ParameterValue ValuesOf(PluginInstance& instance);

// The choices the values hold, as the process request reads them ("NTools" tools listed, tool
// 1 alone for 0), named from `layout`'s tool rows; without a row for a tool (no layout, or no
// companion answered) the names are "tool N" and "preset P". At `sampleRate` the band is the
// one the request carries (an upside-down band healed as the plug-in heals it); at 0 it is the
// stored one.
ChoicesRan ChoicesOf(const ParameterValue& value, const LayoutDescription* layout,
                     float sampleRate);

// `Gain "-6 dB", Polarity "Invert", band 200 to 4000 Hz`; "no tool switched on" for none.
std::string ChoicesText(const ChoicesRan& choices);

// "tools": [{"number", "name", "preset", "presetName"}...], "band": {"low", "high"} or null,
// as keys of the object being written.
void WriteChoicesJson(JsonWriter& json, const ChoicesRan& choices);

} // namespace calvento::host
