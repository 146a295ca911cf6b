#include "host/cli/CommandLine.h"

#include "host/audio/AudioFile.h"
#include "host/cli/OptionValues.h"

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

const OptionRow* FindOption(const std::string& name)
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
    bool apply(const OptionRow& row, const std::string& value);
    bool setFile(const std::string& name, const std::string& value, std::string& field);
    bool operands(const CommandRow& row);
    const CommandRow* commandNamed() const;

    const std::vector<std::string>& mArgs;
    ParsedCommandLine mResult;
    std::vector<std::string> mPositional;
    std::vector<const OptionRow*> mOptionsSeen; // in order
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
    const OptionRow* row = FindOption(name);
    if (row == nullptr)
    {
        std::vector<std::string> names;
        for (size_t k = 0; k < kOptionCount; ++k)
            names.push_back(kOptions[k].name);
        const std::vector<std::string> close = CloseMatches(name, names);
        return fail("unknown option " + name +
                    (close.empty() ? "" : " (did you mean " + close.front() + "?)"));
    }
    if (++mTimesGiven[row->name] > 1 && !row->repeatable)
    {
        return fail(name + " given twice");
    }
    mOptionsSeen.push_back(row);
    if (row->value == nullptr)
    {
        if (inlineValue != nullptr)
            return fail(name + " takes no value");
        return apply(*row, "");
    }
    if (inlineValue != nullptr)
    {
        return apply(*row, *inlineValue);
    }
    if (i + 1 >= mArgs.size())
    {
        return fail(name + " needs a value (" + name + " " + row->value + ")");
    }
    return apply(*row, mArgs[++i]);
}

bool Parser::apply(const OptionRow& row, const std::string& value)
{
    CommandLine& line = mResult.line;
    const std::string name = row.name;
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
    if (name == "--verbose")
        return line.verbose = true;
    if (name == "--plugin")
        return setFile(name, value, line.pluginPath);
    if (name == "--window")
        return line.window = true;
    if (name == "--quiet")
        return line.quiet = true;
    if (name == "--dither")
        return line.dither = true;
    if (name == "--in-place")
        return line.inPlace = true;
    if (name == "--allow-pass-through")
        return line.allowPassThrough = true;
    if (name == "--no-clobber")
        return line.noClobber = true;
    if (name == "--json")
        return line.json = true;
    if (name == "--names")
        return line.names = true;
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
        auto lower = [](std::string text)
        {
            for (char& c : text)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return text;
        };
        for (const ToolChoice& earlier : line.tools)
        {
            if (lower(earlier.name) == lower(choice.name))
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
        if (!ParseCount(value, kMaxBlockFrames, line.blockFrames))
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
    if (name == "--timeout")
    {
        if (!ParseCount(value, kMaxTimeoutSeconds, line.timeoutSeconds))
            return fail("--timeout needs a whole number of seconds from 1 to " +
                        std::to_string(kMaxTimeoutSeconds));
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
const CommandRow* Parser::commandNamed() const
{
    return mPositional.empty() ? nullptr : FindCommand(mPositional[0]);
}

bool Parser::operands(const CommandRow& row)
{
    CommandLine& line = mResult.line;
    const size_t given = mPositional.size() - 1;
    const std::string count = "(" + CountWord(given) + " given)";
    switch (row.command)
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
            if (given == 0)
                return fail("render --in-place needs an input file: it is replaced by the "
                            "result (none given)");
            for (size_t i = 1; i < mPositional.size(); ++i)
            {
                if (mPositional[i].empty() || mPositional[i] == "-")
                    return fail("render --in-place needs input files, not standard input");
            }
            if (given == 1)
            {
                line.input = line.output = mPositional[1];
                return true;
            }
            // Several files, each replaced by its own result once it is processed.
            line.inputs.assign(mPositional.begin() + 1, mPositional.end());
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
            {
                std::vector<std::string> names;
                for (size_t k = 0; k < kCommandCount; ++k)
                    names.push_back(kCommands[k].name);
                const std::vector<std::string> close = CloseMatches(mPositional[1], names);
                return fail("help: no command named " + Quoted(mPositional[1]) +
                            (close.empty() ? "" : " (did you mean " + close.front() + "?)"));
            }
            line.helpTopic = FindCommand(mPositional[1])->name;
        }
        return true;
    default:
        if (given != 0)
            return fail(std::string(row.name) + " takes no arguments (" + CountWord(given) +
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

    const CommandRow* row = commandNamed();
    if (row != nullptr)
        line.command = row->command;
    if (mHelp)
    {
        // --help anywhere: the help of the command named, else the overview.
        mResult = ParsedCommandLine();
        mResult.ok = true;
        mResult.line.command = Command::Help;
        if (row != nullptr && row->command != Command::Help)
            mResult.line.helpTopic = row->name;
        else if (row != nullptr && mPositional.size() > 1 && FindCommand(mPositional[1]))
            mResult.line.helpTopic = FindCommand(mPositional[1])->name;
        return mResult;
    }
    if (mVersion && mResult.error.empty())
    {
        mResult.ok = true;
        mResult.line.command = Command::Version;
        return mResult;
    }
    if (line.verbose && mResult.error.empty())
    {
        fail("--verbose applies only with --version");
        return mResult;
    }
    if (!mResult.error.empty())
        return mResult;
    if (mPositional.empty())
    {
        fail("no command given; the commands are " + CommandNames(~0u));
        return mResult;
    }
    if (row == nullptr)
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
    if (!operands(*row))
        return mResult;
    for (const OptionRow* option : mOptionsSeen)
    {
        if ((option->commands & row->bit) == 0)
        {
            fail(std::string(option->name) + " applies only to " + CommandNames(option->commands));
            return mResult;
        }
    }
    mResult.ok = true;
    return mResult;
}

} // namespace

int DefaultJobs()
{
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(std::min<unsigned>(count, kMaxJobs));
}

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    return Parser(args).run();
}

} // namespace calvento::host
