#pragma once

// The editor command: the editor as a user works it, shown as layout JSON and a picture.

#include "host/cli/CommandLine.h"
#include "host/driver/PluginSession.h"

#include <string>

namespace calvento::host
{

// One instance at --rate with --state, the editor opened, --tool and --band, --set, the
// events; then the layout JSON into `json` with --layout - (or the --layout file), the picture
// and the saved state, moved into place together.
int RunEditor(const CommandLine& line, PluginSession& session, std::string& json,
              std::string& message);

} // namespace calvento::host
