#pragma once

// The command line of calvento-host: commands, options, the usage text and exit statuses.

#include "host/cli/EditorScript.h"

#include <string>
#include <vector>

namespace calvento::host
{

enum ExitStatus : int
{
    kExitOk = 0,           // every channel processed
    kExitError = 1,        // unreadable input, unwritable output, plug-in failure
    kExitUsage = 2,        // usage error; the usage text goes to standard error
    kExitPassedThrough = 3 // a channel passed its audio through after a failure
};

enum class Command
{
    Help,
    Describe,
    Params,
    Render,
    Editor,
    StateShow,
    Validate,
};

struct ParameterSetting
{
    std::string id;
    double value = 0.0;
};

struct CommandLine
{
    Command command = Command::Help;
    std::string pluginPath; // empty: the bundle beside the program

    // render
    std::string input;
    std::string output;                     // the input itself with inPlace
    bool inPlace = false;                   // --in-place: the render replaces the input, durably
    std::vector<ParameterSetting> settings; // in command-line order
    std::string stateFile;
    std::string saveStateFile;
    std::string reportFile;
    int blockFrames = 1024;
    int jobs = 0; // channels rendered at once; 0: the processor count
    // render --out-dir DIR IN...: every input into DIR under its own name, with `suffix`
    // before the extension; `inputs` holds them in order (`input` and `output` stay empty)
    std::string outDir;
    std::string suffix;
    bool suffixGiven = false;
    std::vector<std::string> inputs;

    // render and editor: the editor's tools and band, the picture of the editor
    std::vector<ToolChoice> tools; // in command-line order
    BandChoice band;
    std::string pngFile;

    // editor
    std::vector<EditorEvent> events; // in command-line order
    std::string layoutFile;
    bool window = false; // the editor in a real window until the user closes it (Windows)
    double sampleRate = 48000.0;

    // state show
    std::string chunkFile;

    // validate (the report goes to reportFile)
    int strictness = 5;
    bool seedGiven = false;
    unsigned long long seed = 0;
    std::vector<std::string> onlyChecks; // in command-line order
};

constexpr int kMinStrictness = 1;
constexpr int kMaxStrictness = 10;

constexpr int kMaxBlockFrames = 1 << 20;
constexpr int kMaxJobs = 256;

// The processor count, at least 1: the channels rendered at once without --jobs.
int DefaultJobs();

struct ParsedCommandLine
{
    bool ok = false;
    std::string error; // when !ok: what was wrong, one line
    CommandLine line;
};

// `args` are the program's arguments without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

} // namespace calvento::host
