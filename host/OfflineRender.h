#pragma once

// The render command: an audio file through the plug-in, one instance per channel, as a
// workstation's multi-mono offline processing drives it. Streams block by block: memory
// stays the same whatever the length of the file.

#include "host/CommandLine.h"
#include "host/PluginSession.h"

#include <string>
#include <utility>
#include <vector>

namespace calvento::host
{

struct ChannelReport
{
    int channel = 0;
    int64_t frames = 0;
    int statusCode = 0;                                 // the final "Comm" value as a status code
    std::vector<std::pair<std::string, double>> values; // every parameter, in index order
};

struct RenderReport
{
    std::string input;
    std::string output;
    std::string format;
    int sampleRate = 0;
    int channelCount = 0;
    int64_t frames = 0;
    int blockFrames = 0;
    int32_t liveObjectsBefore = 0;    // before any instance was made
    int32_t liveObjectsRendering = 0; // while every instance lived
    int32_t liveObjectsAfter = 0;     // after every instance was released
    std::vector<ChannelReport> channels;
};

// Runs the render that `line` asks for with the plug-in of `session`. Returns the exit
// status; `message` then holds what to tell the user (empty for a plain success). A usage
// error (an unknown parameter identifier) gives kExitUsage.
int RunRender(const CommandLine& line, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message);

// The JSON report of a render.
std::string RenderReportJson(const RenderReport& report);

} // namespace calvento::host
