#pragma once

// The command line of calvento-host: commands, options, the help texts and exit statuses.
// Every option is one row of kOptions (name, value, the commands that take it, its help
// line); every command one row of kCommands (name, operands, what it does, examples).

#include "host/cli/EditorScript.h"

#include <string>
#include <vector>

namespace calvento::host
{

enum ExitStatus : int
{
    kExitOk = 0,           // every channel processed
    kExitError = 1,        // unreadable input, unwritable output, plug-in failure
    kExitUsage = 2,        // usage error: one line on standard error with a hint
    kExitPassedThrough = 3 // a channel passed its audio through after a failure
};

enum class Command
{
    Help,    // the overview, or one command's help (CommandLine::helpTopic)
    Version, // --version
    Describe,
    Params,
    Render,
    Editor,
    Tools,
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
    std::string helpTopic;  // Help: the command asked about; empty for the overview
    std::string pluginPath; // empty: the bundle beside the program
    bool verbose = false;   // --version --verbose

    // render
    std::string input;
    std::string output;            // the input itself with inPlace
    bool inPlace = false;          // --in-place: the render replaces the input, durably
    bool allowPassThrough = false; // audio passed through unprocessed is still written to OUT
    bool noClobber = false;        // an output that exists already is refused before any work
    std::vector<ParameterSetting> settings; // in command-line order
    std::string stateFile;
    std::string saveStateFile;
    std::string reportFile;
    int blockFrames = 1024;
    bool quiet = false;     // no summary line after the render
    bool dither = false;    // TPDF dither before rounding to an integer output
    int jobs = 0;           // channels rendered at once; 0: the processor count
    int timeoutSeconds = 0; // --timeout: the wait for the companion's answer; 0: the plug-in's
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
    std::string layoutFile;          // "-": standard output; empty: no layout
    bool window = false; // the editor in a real window until the user closes it (Windows)
    double sampleRate = 48000.0;

    // state show
    std::string chunkFile;
    bool names = false; // --names: the tools' and presets' names from the companion

    // tools
    bool json = false;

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
// The plug-in's own deadline on the companion's answer is at most 48 hours.
constexpr int kMaxTimeoutSeconds = 48 * 60 * 60;

// The processor count, at least 1: the channels rendered at once without --jobs.
int DefaultJobs();

struct ParsedCommandLine
{
    bool ok = false;
    std::string error; // when !ok: what was wrong, one line
    CommandLine line;  // when !ok, `command` is the command named, as far as it was read
};

// `args` are the program's arguments without the program name.
ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args);

// Which commands take an option, as bits.
enum CommandBits : unsigned
{
    kForDescribe = 1u << 0,
    kForParams = 1u << 1,
    kForRender = 1u << 2,
    kForEditor = 1u << 3,
    kForTools = 1u << 4,
    kForStateShow = 1u << 5,
    kForValidate = 1u << 6,
    kForPlugin = kForDescribe | kForParams | kForRender | kForEditor | kForTools | kForValidate,
};

struct OptionRow
{
    const char* name;  // "--set"
    const char* value; // "ID=VALUE"; null for a switch
    unsigned commands; // CommandBits
    bool repeatable;   // may be given more than once
    const char* help;  // lines joined by '\n', without indent
};
extern const OptionRow kOptions[];
extern const size_t kOptionCount;

struct CommandRow
{
    Command command;
    unsigned bit;            // CommandBits
    const char* name;        // "render"; "state" for state show
    const char* operands;    // "IN OUT"
    const char* summary;     // one line for the overview
    const char* description; // a paragraph for the command's help
    const char* examples;    // command lines, one a line, each starting "calvento-host "
};
extern const CommandRow kCommands[];
extern const size_t kCommandCount;

// The command named `name` ("render", "state"); null when none.
const CommandRow* FindCommand(const std::string& name);

// The overview: every command in a line, the common options, the exit statuses.
std::string UsageText();

// One command's help: usage line, description, its options, examples, exit statuses.
std::string CommandHelpText(const CommandRow& command);

// "calvento-host 1.0.0", one line; `verbose` adds the formats this build reads and writes.
std::string VersionText(bool verbose);

// The hint after a usage error: "see 'calvento-host render --help'" or, without a command,
// "see 'calvento-host --help'".
std::string UsageHint(Command command);

// The candidates within a small edit distance of `word` (case ignored), closest first; for
// "did you mean" in messages.
std::vector<std::string> CloseMatches(const std::string& word,
                                      const std::vector<std::string>& candidates);

// Numbers as words for counts in messages: "three"; digits past twelve.
std::string CountWord(size_t count);

} // namespace calvento::host
