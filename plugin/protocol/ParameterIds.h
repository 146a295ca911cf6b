#pragma once

// Identifiers of the plug-in's host parameters. Every part of the plug-in addresses a
// parameter by these texts; ValueEncoding.h says how their values carry numbers.

namespace calvento
{

constexpr int kToolCount = 20; // tools the companion application may offer at most

// The one identifier table: "Par1" to "Par20" (tool switches) followed by "Men1" to "Men20"
// (preset choices). Tool i (1 to 20) owns entries i - 1 and 19 + i; the editor's control
// with tag t (1 to 40) owns entry t - 1.
constexpr int kToolParameterCount = 2 * kToolCount;
constexpr const char* kToolParameterIds[kToolParameterCount] = {
    "Par1",  "Par2",  "Par3",  "Par4",  "Par5",  "Par6",  "Par7",  "Par8",  "Par9",  "Par10",
    "Par11", "Par12", "Par13", "Par14", "Par15", "Par16", "Par17", "Par18", "Par19", "Par20",
    "Men1",  "Men2",  "Men3",  "Men4",  "Men5",  "Men6",  "Men7",  "Men8",  "Men9",  "Men10",
    "Men11", "Men12", "Men13", "Men14", "Men15", "Men16", "Men17", "Men18", "Men19", "Men20",
};

// Switch ("Par" i) and preset ("Men" i) of tool i, 1 to 20; null for any other number.
constexpr const char* ToolSwitchId(int tool)
{
    return tool >= 1 && tool <= kToolCount ? kToolParameterIds[tool - 1] : nullptr;
}
constexpr const char* ToolPresetId(int tool)
{
    return tool >= 1 && tool <= kToolCount ? kToolParameterIds[kToolCount + tool - 1] : nullptr;
}

constexpr const char* kBandSwitchId = "chkfr";   // 0.0 off, 1.0 on; used when >= 0.5
constexpr const char* kMinFrequencyId = "minfr"; // hertz / 192000
constexpr const char* kMaxFrequencyId = "maxfr"; // hertz / 192000
constexpr const char* kToolCountId = "NTools";   // tool count / 100
constexpr const char* kStatusId = "Comm";        // last render status code / 100

} // namespace calvento
