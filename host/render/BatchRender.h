#pragma once

// render --out-dir DIR IN...: several files rendered with the same settings. The editor opens
// once, on an instance of its own; every file's instances take its values. Each file is
// rendered and moved into place on its own, so that one file that fails does not stop the
// others.

#include "host/driver/PluginSession.h"
#include "host/render/RenderOptions.h"

#include <string>
#include <vector>

namespace calvento::host
{

// Where each input goes: DIR, the input's file name with `suffix` before its extension.
// Empty with a usage message in `error` when two inputs would give one output, or an output
// would be one of the inputs.
std::vector<std::string> BatchOutputPaths(const RenderOptions& options, std::string& error);

// Runs the render over every input. One line per file goes to `summary` (for standard
// output); `message` holds warnings and what failed. Returns kExitOk when every file was
// processed, kExitPassedThrough when some audio passed through unprocessed, kExitError when
// a file could not be read or written (or the run could not start), kExitUsage for a usage
// error, or the interruption's status.
int RunBatchRender(const RenderOptions& options, PluginSession& session, bool showProgress,
                   std::string& summary, std::string& message);

} // namespace calvento::host
