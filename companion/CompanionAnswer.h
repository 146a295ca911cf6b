#pragma once

// The answers a companion application sends back. The parameters answer is one line such as
//
//   {"version":"1.0","tools":["A","B"],"presets":[["a1","a2"],["b1"]],"rangeMax":96000}
//
// which a plug-in reads by searching for the fixed byte sequences "version":", "tools":[",
// "presets":[[, "rangeMax": and the separators "," "] ],[ ]] between them. Names therefore
// never contain a quote or a square bracket; there is no escape.

#include <cstddef>
#include <string>
#include <vector>

namespace calvento::companion
{

// What a plug-in's record of the answer has room for.
constexpr std::size_t kMaxVersionLength = 19;
constexpr std::size_t kMaxAnsweredTools = 20;
constexpr std::size_t kMaxNameLength = 99;
constexpr std::size_t kMaxPresetsPerTool = 100;
constexpr std::size_t kMaxPresetGroupLength = 999;

struct AnsweredTool
{
    std::string name;
    std::vector<std::string> presets;
};

struct Capabilities
{
    std::string version;
    std::vector<AnsweredTool> tools;
    double rangeMax = 0.0; // Hz
};

// The reference companion's own capabilities: its version, the tool catalogue and 96 kHz.
Capabilities ReferenceCapabilities();

// Composes the parameters answer, ending in a line feed. Returns false (and says why in
// `error`) when a text would not survive the answer's grammar or a plug-in's limits: a
// quote, square bracket or control character in a name or the version, a name or version
// too long, no tools or more than 20, more than 100 presets for a tool, a preset group
// longer than 999 characters, or a rangeMax that is not a finite number of at least 0.
bool ComposeParametersAnswer(const Capabilities& capabilities, std::string& answer,
                             std::string& error);

// The answer to a process request that was carried out, with the frame count written back.
// A refused request gets no answer (ServiceReply).
std::string ProcessDoneAnswer(std::size_t frames);

} // namespace calvento::companion
