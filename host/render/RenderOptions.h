#pragma once

// What a render is asked to do: its files, the choices made in the editor, the outputs beside
// the audio and how the run goes. The command line fills it; the render room reads it.

#include "host/editor/EditorChoices.h"

#include <string>
#include <vector>

namespace calvento::host
{

struct RenderOptions
{
    std::string input;
    std::string output;            // the input itself with inPlace
    bool inPlace = false;          // --in-place: the render replaces the input, durably
    bool allowPassThrough = false; // audio passed through unprocessed is still written to OUT
    bool noClobber = false;        // an output that exists already is refused before any work
    EditorChoices choices;         // --state, --tool, --band, --set (no events)
    std::string saveStateFile;
    std::string reportFile; // "-": standard output
    std::string pngFile;
    int blockFrames = 1024;
    bool quiet = false;     // no summary line after the render
    bool dither = false;    // TPDF dither before rounding to an integer output
    int jobs = 0;           // channels rendered at once; 0: the processor count
    int timeoutSeconds = 0; // --timeout: the wait for the companion's answer; 0: the plug-in's
    // render --out-dir DIR IN... (and --in-place with several inputs): every input into DIR
    // under its own name, with `suffix` before the extension; `inputs` holds them in order
    // (`input` and `output` stay empty)
    std::string outDir;
    std::string suffix;
    bool suffixGiven = false;
    std::vector<std::string> inputs;
};

constexpr int kMaxBlockFrames = 1 << 20;
constexpr int kMaxJobs = 256;
// The plug-in's own deadline on the companion's answer is at most 48 hours.
constexpr int kMaxTimeoutSeconds = 48 * 60 * 60;

// The processor count, at least 1: the channels rendered at once without --jobs.
int DefaultJobs();

} // namespace calvento::host
