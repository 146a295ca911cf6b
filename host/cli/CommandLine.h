#pragma once

// The command line of calvento-host: commands, options and the help texts. Every option is one
// row of kOptions (name, value, the commands that take it, its help line, where its value
// goes); every command one row of kCommands (name, operands, what it does, examples, its
// runner). Each command's options are a type of the room that runs it.

#include "host/editor/EditorCommand.h"
#include "host/output/ExitStatus.h"
#include "host/render/RenderOptions.h"
#include "host/validate/Validate.h"

#include <string>
#include <vector>

namespace calvento::host
{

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

struct ToolsOptions
{
    bool json = false; // --json: the list as JSON
};

struct StateShowOptions
{
    std::string chunkFile;
    bool names = false; // --names: the tools' and presets' names from the companion
};

// The command named and its options. Each command reads its own options; the parser fills
// only the named command's.
struct CommandLine
{
    Command command = Command::Help;
    std::string helpTopic;  // Help: the command asked about; empty for the overview
    std::string pluginPath; // empty: the bundle beside the program
    bool verbose = false;   // --version --verbose

    RenderOptions render;
    EditorOptions editor;
    ToolsOptions tools;
    StateShowOptions stateShow;
    ValidateOptions validate; // its pluginPath is the one above
};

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
    // Puts the value (empty for a switch) into the options of `line.command`, which is one of
    // `commands`. False with a one-line message in `error`. Null for the options the parser
    // reads itself (--help, --version, --verbose).
    bool (*apply)(CommandLine& line, const std::string& value, std::string& error);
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
    // Runs the command; returns the exit status, with what to tell the user in `message`.
    int (*run)(const CommandLine& line, std::string& message);
};
extern const CommandRow kCommands[];
extern const size_t kCommandCount;

// The command named `name` ("render", "state"); null when none.
const CommandRow* FindCommand(const std::string& name);
// The row of `command`; null for Version, which has none.
const CommandRow* FindCommand(Command command);

// The overview: every command in a line, the common options, the exit statuses.
std::string UsageText();

// One command's help: usage line, description, its options, examples, exit statuses.
std::string CommandHelpText(const CommandRow& command);

// "calvento-host 1.0.0", one line; `verbose` adds the formats this build reads and writes.
std::string VersionText(bool verbose);

// The hint after a usage error: "see 'calvento-host render --help'" or, without a command,
// "see 'calvento-host --help'".
std::string UsageHint(Command command);

// Numbers as words for counts in messages: "three"; digits past twelve.
std::string CountWord(size_t count);

} // namespace calvento::host
