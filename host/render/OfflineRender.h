#pragma once

// The render command: an audio file through the plug-in, one instance per channel, as a
// workstation's multi-mono offline processing drives it. Streams block by block: memory
// stays the same whatever the length of the file.

#include "host/driver/PluginSession.h"
#include "host/render/RenderOptions.h"
#include "host/render/RenderReport.h"

#include <string>

namespace calvento::host
{

// Runs the render that `options` asks for with the plug-in of `session`. Returns the exit
// status; `message` then holds what to tell the user (empty for a plain success). A usage
// error (an unknown parameter identifier) gives kExitUsage. `report` receives what the
// render did; it is also written to the report file asked for, if any.
int RunRender(const RenderOptions& options, PluginSession& session, bool showProgress,
              RenderReport& report, std::string& message);

class PluginInstance;

// One file of a render over several files: `input` into `output` with the values of
// `settings` (the instance whose editor the run opened once) on every instance; the saved
// state, the report and the picture are left to the caller. `overall` is drawn before the
// file's own progress. Returns the exit status as RunRender does; `message` holds what to
// tell about this file.
int RenderOneOfSeveral(const RenderOptions& options, PluginSession& session, bool showProgress,
                       const std::string& input, const std::string& output,
                       PluginInstance& settings, const std::string& overall, RenderReport& report,
                       std::string& message);

} // namespace calvento::host
