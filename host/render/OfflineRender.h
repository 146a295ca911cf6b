#pragma once

// The render command: an audio file through the plug-in, one instance per channel, as a
// workstation's multi-mono offline processing drives it. Streams block by block: memory
// stays the same whatever the length of the file.

#include "host/cli/CommandLine.h"
#include "host/driver/PluginSession.h"
#include "host/render/RenderReport.h"

#include <string>

namespace calvento::host
{

// Runs the render that `line` asks for with the plug-in of `session`. Returns the exit
// status; `message` then holds what to tell the user (empty for a plain success). A usage
// error (an unknown parameter identifier) gives kExitUsage. `report` receives what the
// render did; it is also written to the command line's report file, if any.
int RunRender(const CommandLine& line, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message);

class PluginInstance;
class PluginEditor;

// A switched-on tool that the process request cannot list (it lists tools 1 to "NTools", and
// tool 1 when that is 0, as after a failed parameters query), or whose stored preset the
// editor's menu does not offer, would give a render that is not what was asked for, whatever
// switched the tool on: the saved state, --set, --tool. Returns kExitError with a message
// naming the tools and quoting the status line of `editor` (also put into `report`, with the
// message as its error) when `instance` has such a tool on; kExitOk otherwise.
int RefuseUnlistedTools(const CommandLine& line, PluginInstance& instance, PluginEditor& editor,
                        RenderReport& report, std::string& message);

// One file of a render over several files: `input` into `output` with the values of
// `settings` (the instance whose editor the run opened once) on every instance; the saved
// state, the report and the picture are left to the caller. `overall` is drawn before the
// file's own progress. Returns the exit status as RunRender does; `message` holds what to
// tell about this file.
int RenderOneOfSeveral(const CommandLine& line, PluginSession& session, bool showProgress,
                       const std::string& input, const std::string& output,
                       PluginInstance& settings, const std::string& overall, RenderReport& report,
                       std::string& message);

} // namespace calvento::host
