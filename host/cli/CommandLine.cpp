#include "host/cli/CommandLine.h"

#include "host/audio/AudioFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <thread>

namespace calvento::host
{
namespace
{

// A plain decimal number: optional sign, digits with an optional fraction (or a fraction
// alone), optional exponent. No blanks, hexadecimal forms, "inf" or "nan".
bool IsDecimalNumber(const std::string& text)
{
    auto digits = [&text](size_t& at)
    {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        {
            ++at;
        }
        return at - start;
    };
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        ++at;
    }
    size_t mantissa = digits(at);
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        mantissa += digits(at);
    }
    if (mantissa == 0)
    {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        {
            ++at;
        }
        if (digits(at) == 0)
        {
            return false;
        }
    }
    return at == text.size();
}

bool ParseValue(const std::string& text, double& value)
{
    if (!IsDecimalNumber(text))
    {
        return false;
    }
    // strtod reports ERANGE for results below the normal range too; those (subnormals, or 0
    // for what lies below them) are taken. Above the range it gives infinity, refused here.
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseWholeNumber(const std::string& text, long maximum, long& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size() && value <= maximum;
}

bool ParseCount(const std::string& text, int highest, int& count)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < 1 || value > highest)
    {
        return false;
    }
    count = static_cast<int>(value);
    return true;
}

bool ParseBlock(const std::string& text, int& frames)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < 1 || value > kMaxBlockFrames)
    {
        return false;
    }
    frames = static_cast<int>(value);
    return true;
}

const OptionSpec* FindOption(const std::string& name)
{
    for (size_t i = 0; i < kOptionCount; ++i)
    {
        if (name == kOptions[i].name)
            return &kOptions[i];
    }
    return nullptr;
}

// "render", "render and editor", "render, editor and tools".
std::string CommandNames(unsigned bits)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        if ((bits & kCommands[i].bit) != 0)
            names.push_back(kCommands[i].command == Command::StateShow ? "state show"
                                                                       : kCommands[i].name);
    }
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args) : mArgs(args) {}

    ParsedCommandLine run();

private:
    bool fail(const std::string& message)
    {
        if (mResult.error.empty())
        {
            mResult.error = message;
        }
        return false;
    }
    bool option(const std::string& name, const std::string* inlineValue, size_t& i);
    bool apply(const OptionSpec& spec, const std::string& value);
    bool setFile(const std::string& name, const std::string& value, std::string& field);
    bool operands(const CommandSpec& spec);
    const CommandSpec* commandNamed() const;

    const std::vector<std::string>& mArgs;
    ParsedCommandLine mResult;
    std::vector<std::string> mPositional;
    std::vector<const OptionSpec*> mOptionsSeen; // in order
    std::map<std::string, int> mTimesGiven;
    bool mHelp = false;
    bool mVersion = false;
};

bool Parser::setFile(const std::string& name, const std::string& value, std::string& field)
{
    if (value.empty())
    {
        return fail(name + " needs a file name");
    }
    field = value;
    return true;
}

bool Parser::option(const std::string& name, const std::string* inlineValue, size_t& i)
{
    const OptionSpec* spec = FindOption(name);
    if (spec == nullptr)
    {
        std::vector<std::string> names;
        for (size_t k = 0; k < kOptionCount; ++k)
            names.push_back(kOptions[k].name);
        const std::vector<std::string> close = CloseMatches(name, names);
        return fail("unknown option " + name +
                    (close.empty() ? "" : " (did you mean " + close.front() + "?)"));
    }
    if (++mTimesGiven[spec->name] > 1 && !spec->repeatable)
    {
        return fail(name + " given twice");
    }
    mOptionsSeen.push_back(spec);
    if (spec->value == nullptr)
    {
        if (inlineValue != nullptr)
            return fail(name + " takes no value");
        return apply(*spec, "");
    }
    if (inlineValue != nullptr)
    {
        return apply(*spec, *inlineValue);
    }
    if (i + 1 >= mArgs.size())
    {
        return fail(name + " needs a value (" + name + " " + spec->value + ")");
    }
    return apply(*spec, mArgs[++i]);
}

bool Parser::apply(const OptionSpec& spec, const std::string& value)
{
    CommandLine& line = mResult.line;
    const std::string name = spec.name;
    if (name == "--help")
    {
        mHelp = true;
        return true;
    }
    if (name == "--version")
    {
        mVersion = true;
        return true;
    }
    if (name == "--plugin")
        return setFile(name, value, line.pluginPath);
    if (name == "--window")
        return line.window = true;
    if (name == "--quiet")
        return line.quiet = true;
    if (name == "--in-place")
        return line.inPlace = true;
    if (name == "--json")
        return line.json = true;
    if (name == "--event")
    {
        EditorEvent event;
        return ParseEditorEvent(value, event, mResult.error) ? (line.events.push_back(event), true)
                                                             : false;
    }
    if (name == "--tool")
    {
        ToolChoice choice;
        if (!ParseToolChoice(value, choice, mResult.error))
            return false;
        for (const ToolChoice& earlier : line.tools)
        {
            if (earlier.name == choice.name)
            {
                const std::string first =
                    earlier.name + (earlier.hasPreset ? "=" + earlier.preset : "");
                return fail("--tool " + Quoted(choice.name) + " given twice (" + Quoted(first) +
                            " and " + Quoted(value) + "): a tool runs once, with one preset");
            }
        }
        line.tools.push_back(choice);
        return true;
    }
    if (name == "--band")
        return ParseBandChoice(value, line.band, mResult.error);
    if (name == "--png")
        return setFile(name, value, line.pngFile);
    if (name == "--layout")
        return setFile(name, value, line.layoutFile);
    if (name == "--rate")
        return ParseSampleRate(value, line.sampleRate, mResult.error);
    if (name == "--strictness")
    {
        long strictness = 0;
        if (!ParseWholeNumber(value, kMaxStrictness, strictness) || strictness < kMinStrictness)
            return fail("--strictness needs a whole number from 1 to 10");
        line.strictness = static_cast<int>(strictness);
        return true;
    }
    if (name == "--seed")
    {
        char* end = nullptr;
        errno = 0;
        line.seed = std::strtoull(value.c_str(), &end, 10);
        if (value.empty() || value[0] < '0' || value[0] > '9' || errno != 0 ||
            end != value.c_str() + value.size())
            return fail("--seed needs a whole number from 0 to 18446744073709551615");
        line.seedGiven = true;
        return true;
    }
    if (name == "--only")
    {
        if (value.empty())
            return fail("--only needs a check name");
        line.onlyChecks.push_back(value);
        return true;
    }
    if (name == "--set")
    {
        const size_t equals = value.find('=');
        ParameterSetting setting;
        if (equals == std::string::npos || equals == 0)
        {
            return fail("--set needs ID=VALUE, got \"" + value + "\"");
        }
        setting.id = value.substr(0, equals);
        if (!ParseValue(value.substr(equals + 1), setting.value) || setting.value < 0.0 ||
            setting.value > 1.0)
        {
            return fail("--set " + setting.id + ": the value must be a number from 0 to 1");
        }
        line.settings.push_back(setting);
        return true;
    }
    if (name == "--block")
    {
        if (!ParseBlock(value, line.blockFrames))
        {
            return fail("--block needs a whole number of frames from 1 to " +
                        std::to_string(kMaxBlockFrames));
        }
        return true;
    }
    if (name == "--jobs")
    {
        if (!ParseCount(value, kMaxJobs, line.jobs))
            return fail("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs));
        return true;
    }
    if (name == "--out-dir")
        return setFile(name, value, line.outDir);
    if (name == "--suffix")
    {
        if (value.find_first_of("/\\:") != std::string::npos || value == "." || value == "..")
            return fail("--suffix must not hold a path separator");
        line.suffixGiven = true;
        line.suffix = value;
        return true;
    }
    if (name == "--state")
        return setFile(name, value, line.stateFile);
    if (name == "--save-state")
        return setFile(name, value, line.saveStateFile);
    if (name == "--report")
        return setFile(name, value, line.reportFile);
    return fail("option " + name + " is not handled"); // a row without its case here
}

// The command the positional arguments name, once they are all read.
const CommandSpec* Parser::commandNamed() const
{
    return mPositional.empty() ? nullptr : FindCommand(mPositional[0]);
}

bool Parser::operands(const CommandSpec& spec)
{
    CommandLine& line = mResult.line;
    const size_t given = mPositional.size() - 1;
    const std::string count = "(" + CountWord(given) + " given)";
    switch (spec.command)
    {
    case Command::Render:
        if (!line.outDir.empty())
        {
            if (line.inPlace)
                return fail("--in-place and --out-dir cannot be used together");
            if (given == 0)
                return fail("render --out-dir needs at least one input file (none given)");
            for (size_t i = 1; i < mPositional.size(); ++i)
            {
                if (mPositional[i].empty() || mPositional[i] == "-")
                    return fail("render reads and writes files, not standard input or output");
                line.inputs.push_back(mPositional[i]);
            }
            return true;
        }
        if (line.suffixGiven)
            return fail("--suffix applies only with --out-dir");
        if (line.inPlace)
        {
            if (given != 1)
                return fail("render --in-place takes the input file alone: it is replaced by "
                            "the result " +
                            count);
            if (mPositional[1].empty() || mPositional[1] == "-")
                return fail("render --in-place needs an input file");
            line.input = line.output = mPositional[1];
            return true;
        }
        if (given != 2)
            return fail("render takes one input and one output, or --in-place and the input "
                        "alone " +
                        count);
        if (mPositional[1] == "-" || mPositional[2] == "-")
            return fail("render reads and writes files, not standard input or output");
        if (mPositional[1].empty() || mPositional[2].empty())
            return fail("render needs an input and an output file (an empty name was given)");
        line.input = mPositional[1];
        line.output = mPositional[2];
        return true;
    case Command::StateShow:
        if (given == 0 || mPositional[1] != "show")
            return fail("state has one subcommand: state show FILE");
        if (given != 2 || mPositional[2].empty())
            return fail("state show takes one chunk file (" + CountWord(given - 1) + " given)");
        line.chunkFile = mPositional[2];
        return true;
    case Command::Help:
        if (given > 1)
            return fail("help takes at most one command (" + CountWord(given) + " given)");
        if (given == 1)
        {
            if (FindCommand(mPositional[1]) == nullptr)
                return fail("help: no command named " + Quoted(mPositional[1]));
            line.helpTopic = FindCommand(mPositional[1])->name;
        }
        return true;
    default:
        if (given != 0)
            return fail(std::string(spec.name) + " takes no arguments (" + CountWord(given) +
                        " given: " + Quoted(mPositional[1]) + ")");
        return true;
    }
}

ParsedCommandLine Parser::run()
{
    CommandLine& line = mResult.line;
    bool onlyPositional = false;
    for (size_t i = 0; i < mArgs.size(); ++i)
    {
        const std::string& arg = mArgs[i];
        if (!onlyPositional && arg == "--")
        {
            onlyPositional = true;
            continue;
        }
        if (!onlyPositional && arg.size() > 1 && arg[0] == '-')
        {
            const size_t equals = arg.find('=');
            const std::string name = arg == "-h" ? "--help" : arg.substr(0, equals);
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            {
                const std::string value = arg.substr(equals + 1);
                option(name, &value, i);
            }
            else
            {
                option(name, nullptr, i);
            }
            // After a mistake the rest is still scanned for --help, which wins.
            continue;
        }
        mPositional.push_back(arg);
    }

    const CommandSpec* spec = commandNamed();
    if (spec != nullptr)
        line.command = spec->command;
    if (mHelp)
    {
        // --help anywhere: the help of the command named, else the overview.
        mResult = ParsedCommandLine();
        mResult.ok = true;
        mResult.line.command = Command::Help;
        if (spec != nullptr && spec->command != Command::Help)
            mResult.line.helpTopic = spec->name;
        else if (spec != nullptr && mPositional.size() > 1 && FindCommand(mPositional[1]))
            mResult.line.helpTopic = FindCommand(mPositional[1])->name;
        return mResult;
    }
    if (mVersion && mResult.error.empty())
    {
        mResult.ok = true;
        mResult.line.command = Command::Version;
        return mResult;
    }
    if (!mResult.error.empty())
        return mResult;
    if (mPositional.empty())
    {
        fail("no command given; the commands are " + CommandNames(~0u));
        return mResult;
    }
    if (spec == nullptr)
    {
        std::vector<std::string> names;
        for (size_t k = 0; k < kCommandCount; ++k)
            names.push_back(kCommands[k].name);
        const std::vector<std::string> close = CloseMatches(mPositional[0], names);
        fail("unknown command " + Quoted(mPositional[0]) +
             (close.empty() ? "; the commands are " + CommandNames(~0u)
                            : " (did you mean " + close.front() + "?)"));
        return mResult;
    }
    if (!operands(*spec))
        return mResult;
    for (const OptionSpec* option : mOptionsSeen)
    {
        if ((option->commands & spec->bit) == 0)
        {
            fail(std::string(option->name) + " applies only to " + CommandNames(option->commands));
            return mResult;
        }
    }
    mResult.ok = true;
    return mResult;
}

// `text` as lines of at most `width` characters, broken at blanks; every line but the first
// indented by `column`. A line break in `text` is kept only before a blank ("\n " starts a
// line of its own); otherwise it is taken as a blank.
std::string Wrapped(const std::string& text, size_t column, size_t width)
{
    std::string out;
    std::string line;
    auto flush = [&]()
    {
        out += (out.empty() ? "" : std::string(column, ' ')) + line + "\n";
        line.clear();
    };
    size_t at = 0;
    while (at < text.size())
    {
        if (text.compare(at, 2, "\n ") == 0)
        {
            flush();
            at += 2;
            continue;
        }
        const size_t end = text.find_first_of(" \n", at);
        const std::string word = text.substr(at, end == std::string::npos ? end : end - at);
        if (!line.empty() && line.size() + 1 + word.size() > width)
            flush();
        line += (line.empty() ? "" : " ") + word;
        at = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\n ") ? 1 : 0);
    }
    if (!line.empty() || out.empty())
        flush();
    return out;
}

constexpr size_t kWidth = 79;

// "  --set ID=VALUE     help..." with the help at column 22, or on the next line.
std::string OptionLine(const OptionSpec& spec)
{
    constexpr size_t kColumn = 22;
    std::string head = std::string("  ") + spec.name;
    if (spec.value != nullptr)
        head += std::string(" ") + spec.value;
    if (head.size() + 1 >= kColumn)
        head += "\n" + std::string(kColumn, ' ');
    else
        head += std::string(kColumn - head.size(), ' ');
    return head + Wrapped(spec.help, kColumn, kWidth - kColumn);
}

// "calvento-host [--plugin PATH] render IN OUT [OPTION]...", one line for each form the
// operands give ("IN OUT | --in-place IN"), the later ones under the first.
std::string UsageLines(const CommandSpec& spec)
{
    std::string head = "calvento-host ";
    if ((spec.bit & kForPlugin) != 0)
        head += "[--plugin PATH] ";
    head += spec.command == Command::StateShow ? "state show" : spec.name;
    bool anyOption = false;
    for (size_t i = 0; i < kOptionCount; ++i)
        anyOption = anyOption || ((kOptions[i].commands & kForPlugin) != kForPlugin &&
                                  (kOptions[i].commands & spec.bit) != 0 &&
                                  std::string(kOptions[i].name) != "--help");
    std::string text;
    const std::string operands = spec.operands;
    size_t start = 0;
    do
    {
        size_t end = operands.find(" | ", start);
        if (end == std::string::npos)
            end = operands.size();
        const std::string form = operands.substr(start, end - start);
        text += std::string(text.empty() ? "Usage: " : "       ") + head +
                (form.empty() ? "" : " " + form) + (anyOption ? " [OPTION]..." : "") + "\n";
        start = end + 3;
    } while (start < operands.size());
    return text;
}

const char* ExitStatusText(Command command)
{
    switch (command)
    {
    case Command::Render:
        return "Exit status: 0 every channel processed; 1 error (unreadable input, unwritable\n"
               "output, no companion answering for --tool or --band, plug-in failure), with no\n"
               "output left behind; 2 usage error; 3 a channel passed its audio through\n"
               "unprocessed after a failure (the message names the status code); 130 or 143\n"
               "interrupted (nothing written). With --out-dir: 0 every file processed, 3 some\n"
               "audio passed through, 1 a file could not be read or written (the other files\n"
               "are still rendered).\n";
    case Command::Validate:
        return "Exit status: 0 every check passed; 1 a check failed; 2 usage error.\n";
    case Command::Tools:
        return "Exit status: 0 the companion answered; 1 no companion answers (the editor's\n"
               "status is printed) or another error; 2 usage error.\n";
    default:
        return "Exit status: 0 done; 1 error; 2 usage error.\n";
    }
}

} // namespace

// The option table. One row per option; the parser, the commands' help and the checks of
// which command takes what all read it.
const OptionSpec kOptions[] = {
    {"--plugin", "PATH", kForPlugin | kForStateShow, false,
     "the plug-in bundle folder (Calvento.aaxplugin) or its library file;\n"
     "default: the bundle beside this program"},
    {"--tool", "NAME[=PRESET]", kForRender | kForEditor, true,
     "in the editor, switch on the tool named NAME and choose its preset by\n"
     "name (see 'calvento-host tools'); repeatable, once per tool. The\n"
     "companion applies its tools in its own order, whatever the order here"},
    {"--band", "LOW:HIGH", kForRender | kForEditor, false,
     "in the editor, type the frequency band in whole hertz and switch it on:\n"
     "the tools then process that band alone"},
    {"--set", "ID=VALUE", kForRender | kForEditor, true,
     "with the editor open, set parameter ID (see 'calvento-host params') to\n"
     "the normalized VALUE (0 to 1); e.g. --set Par2=1 --set Men2=0.01\n"
     "switches tool 2 on with its preset 1; repeatable"},
    {"--state", "FILE", kForRender | kForEditor, false,
     "restore a chunk record saved with --save-state first"},
    {"--save-state", "FILE", kForRender | kForEditor, false,
     "at the end, write the (first channel's) chunk record"},
    {"--report", "FILE", kForRender | kForValidate, false,
     "write a JSON report (render: - for standard output); render: per channel the\n"
     "final \"Comm\" status code, its meaning, the frame count and every\n"
     "parameter value, the editor's status line; validate: every check"},
    {"--png", "FILE", kForRender | kForEditor, false, "a picture of the editor at the end"},
    {"--block", "FRAMES", kForRender, false,
     "frames per block handed to the plug-in (default 1024)"},
    {"--in-place", nullptr, kForRender, false,
     "render IN onto itself (no OUT): the recording is replaced once the result is on the "
     "disk; without it, IN and OUT (and every other file named) must be different files"},
    {"--out-dir", "DIR", kForRender, false,
     "render every IN into DIR under its own name, with the same settings (the editor opens "
     "once); one line per file (render --out-dir DIR IN...)"},
    {"--suffix", "TEXT", kForRender, false,
     "with --out-dir, TEXT added before each output's extension"},
    {"--jobs", "N", kForRender, false,
     "channels of a file rendered at once (default: the processor count)"},
    {"--quiet", nullptr, kForRender, false, "no summary line after the render"},
    {"--event", "EVENT", kForEditor, true,
     "a user action in the editor, in order; repeatable:\n"
     " down|move|up|click:X,Y[:BUTTONS]\n"
     " type:X,Y:TEXT  menu:X,Y:ENTRY  key:K  timer\n"
     " (BUTTONS: left, middle, right, shift, control, alt, apple joined by +)"},
    {"--layout", "FILE", kForEditor, false,
     "write the editor's layout JSON to FILE (- for standard output)"},
    {"--rate", "HZ", kForEditor, false, "the host's sample rate for the editor (default 48000)"},
    {"--window", nullptr, kForEditor, false,
     "then open the editor in a window until it is closed (Windows build)"},
    {"--json", nullptr, kForTools, false, "print the list as JSON, for scripts"},
    {"--strictness", "N", kForValidate, false,
     "cycles, random states and events scale with N (1 to 10, default 5)"},
    {"--seed", "N", kForValidate, false, "the random seed (default: a new one, printed)"},
    {"--only", "CHECK", kForValidate, true,
     "run only the named checks (load, description, parameters, state,\n"
     "editor, render, threads); repeatable"},
    {"--help", nullptr, ~0u, true, "this help (also -h, and 'calvento-host help COMMAND')"},
    {"--version", nullptr, ~0u, false, "the program's version"},
};
const size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The command table, in the order the overview lists them; the examples are run by the tests
// against the reference companion, with a stereo in.wav in the working folder.
const CommandSpec kCommands[] = {
    {Command::Render, kForRender, "render", "IN OUT | --in-place IN | --out-dir DIR IN...",
     "process IN into OUT with the companion's tools, chosen in the editor",
     "Processes the audio file IN into OUT through the plug-in, one instance per channel\n"
     "(every channel is processed on its own: a normaliser is not linked across channels).\n"
     "The tools, presets and band are chosen by name in the first instance's editor, which\n"
     "asks the companion application on localhost port 51121 what it offers; the companion\n"
     "applies the switched-on tools in its own order. OUT's extension chooses its container\n"
     "(see below), keeping IN's sample format where it can. OUT never\n"
     "replaces IN (but with --in-place), and it appears (with --report, --save-state and\n"
     "--png) only once complete.\n"
     "On a terminal one line tells what was processed, the levels before and after and\n"
     "the time.",
     "calvento-host render in.wav out.wav --tool \"Gain=-6 dB\"\n"
     "calvento-host render in.wav norm.wav --tool \"Peak normalise=-1 dBFS\" --save-state "
     "my.chunk\n"
     "calvento-host render in.wav dc.wav --tool \"DC removal=Subtract mean\" --report -\n"
     "calvento-host render in.wav band.wav --tool \"Gain=+3 dB\" --band 200:4000\n"
     "calvento-host render in.wav again.wav --state my.chunk --quiet\n"
     "calvento-host render in.wav set.wav --set Par2=1 --set Men2=0.01\n"
     "calvento-host render --out-dir . --suffix -quiet in.wav --tool \"Gain=-6 dB\""},
    {Command::Tools, kForTools, "tools", "", "list the companion's tools, presets and band range",
     "Opens the plug-in's editor, which asks the companion application on localhost port\n"
     "51121 what it offers, and lists every tool with its presets (the names --tool takes),\n"
     "the companion's version and the band's range. When no companion answers it prints\n"
     "the editor's status and exits 1.",
     "calvento-host tools\n"
     "calvento-host tools --json"},
    {Command::Editor, kForEditor, "editor", "",
     "open the editor headless, play choices and events, show the result",
     "Opens the plug-in's editor without a window (asking the companion on port 51121),\n"
     "applies --state, --tool, --band and --set, plays the --event actions in order, then\n"
     "writes what was asked: the layout JSON (--layout), a picture (--png), the saved\n"
     "state (--save-state).",
     "calvento-host editor --png editor.png\n"
     "calvento-host editor --tool \"Fade in=1 s\" --layout layout.json --save-state fade.chunk\n"
     "calvento-host editor --layout -"},
    {Command::StateShow, kForStateShow, "state", "FILE",
     "print the parameter values in a chunk record (--save-state)",
     "Prints the chunk record FILE (written by --save-state) as JSON: its header, the raw\n"
     "value of every parameter, and what each means (tools on or off, preset numbers, the\n"
     "band in hertz).",
     "calvento-host state show my.chunk"},
    {Command::Params, kForParams, "params", "", "print the parameters of a new instance as JSON",
     "Prints every parameter of a new instance as JSON: identifier (what --set takes),\n"
     "name, default, steps, type, value, the plug-in's display text and what it means.",
     "calvento-host params"},
    {Command::Describe, kForDescribe, "describe", "",
     "print the plug-in's effect description as JSON",
     "Prints the plug-in's effect description as JSON: names, category, properties,\n"
     "factories, the package, and what its other entry points answer (with result names).",
     "calvento-host describe"},
    {Command::Validate, kForValidate, "validate", "",
     "check the plug-in as a strict workstation would",
     "Checks the plug-in as a strict workstation would: load, description, parameters,\n"
     "state, editor, render, threads; one line per check, then a summary.",
     "calvento-host validate --strictness 1 --only load --only description"},
    {Command::Help, 0, "help", "[COMMAND]", "this overview, or one command's help",
     "Prints the overview, or the help of COMMAND (as 'calvento-host COMMAND --help').",
     "calvento-host help render"},
};
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

const CommandSpec* FindCommand(const std::string& name)
{
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        if (name == kCommands[i].name)
            return &kCommands[i];
    }
    return nullptr;
}

std::vector<std::string> CloseMatches(const std::string& word,
                                      const std::vector<std::string>& candidates)
{
    auto lower = [](std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    const std::string a = lower(word);
    std::vector<std::pair<size_t, std::string>> found;
    for (const std::string& candidate : candidates)
    {
        const std::string b = lower(candidate);
        // Edit distance, case ignored.
        std::vector<size_t> row(b.size() + 1);
        for (size_t j = 0; j <= b.size(); ++j)
            row[j] = j;
        for (size_t i = 1; i <= a.size(); ++i)
        {
            size_t diagonal = row[0];
            row[0] = i;
            for (size_t j = 1; j <= b.size(); ++j)
            {
                const size_t above = row[j];
                row[j] = std::min(
                    {row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0u : 1u)});
                diagonal = above;
            }
        }
        const size_t distance = row[b.size()];
        const size_t allowed = std::max<size_t>(1, std::min(a.size(), b.size()) / 2);
        if (distance <= allowed && candidate != word)
            found.emplace_back(distance, candidate);
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::string> names;
    for (const auto& entry : found)
    {
        // The same word in other letter case is the answer, alone.
        if (entry.first == 0 || found.front().first != 0)
            names.push_back(entry.second);
    }
    return names;
}

std::string CountWord(size_t count)
{
    static const char* const kWords[] = {"none", "one",    "two",   "three", "four",
                                         "five", "six",    "seven", "eight", "nine",
                                         "ten",  "eleven", "twelve"};
    return count < sizeof kWords / sizeof kWords[0] ? kWords[count] : std::to_string(count);
}

int DefaultJobs()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(std::min<unsigned>(count, kMaxJobs));
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    return Parser(args).run();
}

std::string UsageHint(Command command)
{
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        if (kCommands[i].command == command && command != Command::Help)
            return std::string("see 'calvento-host ") + kCommands[i].name + " --help'";
    }
    return "see 'calvento-host --help'";
}

std::string UsageText()
{
    std::string text = "Usage: calvento-host [--plugin PATH] COMMAND [ARGUMENT]... [OPTION]...\n"
                       "\n"
                       "Loads the Calvento plug-in through its entry points and drives it as a\n"
                       "workstation's offline processing does. The tools come from the companion\n"
                       "application on localhost port 51121: start it first (see the README).\n"
                       "\n"
                       "Commands:\n";
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        std::string head =
            std::string("  ") +
            (kCommands[i].command == Command::StateShow ? "state show" : kCommands[i].name);
        if (kCommands[i].operands[0] != '\0')
            head += std::string(" ") + kCommands[i].operands;
        head.resize(std::max<size_t>(head.size() + 2, 22), ' ');
        text += head + kCommands[i].summary + "\n";
    }
    text += "\nOptions for every command:\n";
    for (size_t i = 0; i < kOptionCount; ++i)
    {
        if (kOptions[i].commands == ~0u || (kOptions[i].commands & kForPlugin) == kForPlugin)
            text += OptionLine(kOptions[i]);
    }
    text += "\nExamples:\n"
            "  calvento-host tools\n"
            "  calvento-host render in.wav out.wav --tool \"Gain=-6 dB\"\n"
            "\n"
            "'calvento-host help COMMAND' (or 'calvento-host COMMAND --help') shows a command's\n"
            "options and examples.\n\n";
    text += Wrapped(AudioFormatsNote(), 0, kWidth);
    text += "\nExit status: 0 done (every channel processed); 1 error; 2 usage error; 3 a\n"
            "channel passed its audio through unprocessed after a failure.\n";
    return text;
}

std::string CommandHelpText(const CommandSpec& spec)
{
    std::string text = UsageLines(spec) + "\n" + Wrapped(spec.description, 0, kWidth);
    bool header = false;
    for (size_t i = 0; i < kOptionCount; ++i)
    {
        const OptionSpec& option = kOptions[i];
        if ((option.commands & spec.bit) == 0 || option.commands == ~0u)
            continue;
        if (!header)
            text += "\nOptions:\n";
        header = true;
        text += OptionLine(option);
    }
    text += "\nExamples:\n";
    const std::string examples = spec.examples;
    size_t start = 0;
    while (start < examples.size())
    {
        size_t end = examples.find('\n', start);
        if (end == std::string::npos)
            end = examples.size();
        text += "  " + examples.substr(start, end - start) + "\n";
        start = end + 1;
    }
    if (spec.command == Command::Render)
        text += "\n" + Wrapped(AudioFormatsNote(), 0, kWidth);
    if (spec.command != Command::Help)
        text += std::string("\n") + ExitStatusText(spec.command);
    return text;
}

std::string VersionText()
{
    return std::string("calvento-host ") + CALVENTO_VERSION + "\n" +
           Wrapped(AudioFormatsNote(), 0, kWidth);
}

} // namespace calvento::host
