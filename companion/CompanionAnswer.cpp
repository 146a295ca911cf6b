/*
 * Builds the one-line JSON texts sent back to a plug-in. ReferenceCapabilities copies the names
 * out of the tool catalogue into a plain record, and ComposeParametersAnswer checks such a record
 * and joins it into text. Nothing is escaped, so each name is checked before it is quoted. The
 * answer is assigned only after the last check, so a failed call leaves it empty with the reason
 * in the error text.
 */
#include "companion/CompanionAnswer.h"

#include "companion/CompanionTools.h"

#include <cmath>
#include <cstdio>

namespace calvento::companion
{
namespace
{

constexpr char kVersion[] = "1.0";
constexpr double kRangeMax = 96000.0;

bool safeText(const std::string& text)
{
    for (char c : text)
    {
        // A plain char may be signed: a UTF-8 byte such as 0xC3 would then be negative, fall below
        // 0x20 and be refused as a control character.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '[' || c == ']' || byte < 0x20 || byte == 0x7f)
            return false;
    }
    return true;
}

bool checkName(const std::string& name, const char* what, std::string& error)
{
    if (!safeText(name))
    {
        error = std::string(what) + " \"" + name + "\" holds a quote, bracket or control character";
        return false;
    }
    // The size counts bytes, not letters: a name made of two-byte UTF-8 letters fits up to 49 of
    // them.
    if (name.size() > kMaxNameLength)
    {
        error = std::string(what) + " is longer than 99 characters";
        return false;
    }
    return true;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

} // namespace

Capabilities ReferenceCapabilities()
{
    Capabilities capabilities;
    capabilities.version = kVersion;
    capabilities.rangeMax = kRangeMax;
    for (const Tool& tool : ToolCatalogue())
    {
        AnsweredTool answered;
        answered.name = tool.name;
        for (const ToolPreset& preset : tool.presets)
            answered.presets.push_back(preset.name);
        capabilities.tools.push_back(answered);
    }
    return capabilities;
}

bool ComposeParametersAnswer(const Capabilities& capabilities, std::string& answer,
                             std::string& error)
{
    answer.clear();
    error.clear();
    if (!safeText(capabilities.version) || capabilities.version.size() > kMaxVersionLength)
    {
        error = "the version is longer than 19 characters or holds a quote, bracket or control "
                "character";
        return false;
    }
    if (capabilities.tools.empty() || capabilities.tools.size() > kMaxAnsweredTools)
    {
        error = "there must be 1 to 20 tools";
        return false;
    }
    if (!std::isfinite(capabilities.rangeMax) || capabilities.rangeMax < 0.0)
    {
        error = "rangeMax is not a finite number of at least 0";
        return false;
    }

    std::string tools;
    std::string presets;
    for (std::size_t t = 0; t < capabilities.tools.size(); ++t)
    {
        const AnsweredTool& tool = capabilities.tools[t];
        if (!checkName(tool.name, "a tool name", error))
            return false;
        if (tool.presets.size() > kMaxPresetsPerTool)
        {
            error = "tool \"" + tool.name + "\" has more than 100 presets";
            return false;
        }
        std::string group;
        for (std::size_t p = 0; p < tool.presets.size(); ++p)
        {
            if (!checkName(tool.presets[p], "a preset name", error))
                return false;
            group += (p == 0 ? "" : ",") + quoted(tool.presets[p]);
        }
        // The quotes and commas count towards the limit, the enclosing brackets do not: presets a1
        // and a2 give "a1","a2", which is 9 characters.
        if (group.size() > kMaxPresetGroupLength)
        {
            error = "the presets of tool \"" + tool.name + "\" take more than 999 characters";
            return false;
        }
        tools += (t == 0 ? "" : ",") + quoted(tool.name);
        // A tool without presets still adds an empty pair of brackets, so the n-th group belongs
        // to the n-th tool name.
        presets += (t == 0 ? "[" : ",[") + group + "]";
    }

    char range[64];
    // Ten significant digits without trailing zeros: 96000.0 becomes 96000. From 1e10 on the text
    // switches to an exponent, as in 1e+10.
    std::snprintf(range, sizeof range, "%.10g", capabilities.rangeMax);
    answer = "{\"version\":" + quoted(capabilities.version) + ",\"tools\":[" + tools +
             "],\"presets\":[" + presets + "],\"rangeMax\":" + range + "}\n";
    return true;
}

std::string ProcessDoneAnswer(std::size_t frames)
{
    return "{\"result\":\"done\",\"frames\":" + std::to_string(frames) + "}\n";
}

} // namespace calvento::companion
