#pragma once

// The two requests a companion application receives, parsed from the bytes a client sent
// before closing its sending direction:
//
//   {request:"parameters"}
//   {request:"process", tools:[true,false], presets: [3,0],rangeLow: 0, rangeHigh: 22050, input:
//   "C:\\x\\y.wav"}
//
// each optionally followed by a line feed (or a carriage return and a line feed). The
// literal pieces, blanks included, must match exactly. Numbers are runs of 1 to 9 decimal
// digits. In the input path "\\" stands for one backslash and "\"" for a quote; any other
// backslash, a bare quote or a control character makes the request invalid.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace calvento::companion
{

// Longest request text the server reads. A plug-in's request fits in 1000 bytes.
constexpr std::size_t kMaxRequestBytes = 8192;
// Longest tool list a process request may carry.
constexpr std::size_t kMaxRequestTools = 100;
// Longest input path, after its escapes are undone.
constexpr std::size_t kMaxInputPathLength = 4096;

// What to do to the audio: per tool index, whether it is switched on and its preset index;
// the frequency band in hertz.
struct ProcessSettings
{
    std::vector<bool> toolsOn;
    std::vector<int> presets; // same length as toolsOn
    long rangeLow = 0;
    long rangeHigh = 0;
};

struct ProcessRequest
{
    ProcessSettings settings;
    std::string input; // the exchange file's path, escapes undone
};

enum class RequestKind
{
    Invalid,
    Parameters,
    Process,
};

struct ParsedRequest
{
    RequestKind kind = RequestKind::Invalid;
    ProcessRequest process; // filled for Process
    std::string error;      // why the text is Invalid
};

// Never throws on any input (apart from std::bad_alloc).
ParsedRequest ParseRequest(std::string_view text);

} // namespace calvento::companion
