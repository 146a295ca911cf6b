#pragma once

// The editor command: the editor as a user works it, shown as layout JSON and a picture.

#include "host/driver/PluginSession.h"
#include "host/editor/EditorChoices.h"

#include <string>

namespace calvento::host
{

struct EditorOptions
{
    EditorChoices choices; // --state, --tool, --band, --set, --event
    std::string saveStateFile;
    std::string pngFile;
    std::string layoutFile;      // "-": standard output; empty: no layout
    bool window = false;         // the editor in a real window until the user closes it (Windows)
    double sampleRate = 48000.0; // --rate: the host's sample rate
    bool noClobber = false;      // an output that exists already is refused before any work
};

// One instance at --rate with --state, the editor opened, --tool and --band, --set, the
// events; then the layout JSON into `json` with --layout - (or the --layout file), the picture
// and the saved state, moved into place together.
int RunEditor(const EditorOptions& options, PluginSession& session, std::string& json,
              std::string& message);

} // namespace calvento::host
