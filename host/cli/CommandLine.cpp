/*
 * Turns the program's arguments into a CommandLine by checking them against the option and command
 * tables. The scan sorts them into positional arguments and options, and holds most options'
 * values back, because the command that decides whether they apply may come later. Once it is
 * known, the values are applied, then the operands are checked against the options now set, and
 * last the options that belong to other commands are refused. The steps share one result whose
 * first error stays, though a --help read by the scan overrides it.
 */
#include "host/cli/CommandLine.h"

#include "host/output/Wording.h"

#include <map>
#include <utility>

namespace calvento::host
{
namespace
{

// Matches the whole name, with no abbreviations. The pointer is into the static table, so mGiven
// can keep it.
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

// Serves one run: results pile up in the members and are not cleared for another. It keeps a
// reference to the arguments, which must outlive it.
class Parser
{
public:
    explicit Parser(const std::vector<std::string>& args) : mArgs(args) {}

    ParsedCommandLine run();

private:
    // Keeps the first message, so later ones from the continuing scan cannot hide it. Returns
    // false so that a caller can write `return fail(...)`.
    bool fail(const std::string& message)
    {
        if (mResult.error.empty())
        {
            mResult.error = message;
        }
        return false;
    }
    bool option(const std::string& name, const std::string* inlineValue, size_t& i);
    bool take(const OptionRow& row, const std::string& value);
    bool operands(const CommandRow& row);
    const CommandRow* commandNamed() const;

    const std::vector<std::string>& mArgs;
    ParsedCommandLine mResult;
    std::vector<std::string> mPositional;
    std::vector<std::pair<const OptionRow*, std::string>> mGiven; // with their values, in order
    std::map<std::string, int> mTimesGiven;
    bool mHelp = false;
    bool mVersion = false;
};

// `inlineValue` is the text after '=' and null without one, so "--name=" passes an empty value and
// not a missing one. When the value is the next argument, `i` is moved onto it and run's loop goes
// on after it.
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
    if (row->value == nullptr)
    {
        if (inlineValue != nullptr)
            return fail(name + " takes no value");
        return take(*row, "");
    }
    if (inlineValue != nullptr)
    {
        return take(*row, *inlineValue);
    }
    if (i + 1 >= mArgs.size())
    {
        return fail(name + " needs a value (" + name + " " + row->value + ")");
    }
    // The next argument is taken whatever it looks like: in "--set --help" the second word is the
    // value of --set and asks for no help.
    return take(*row, mArgs[++i]);
}

// The options the parser reads itself; the others wait for the command to be known.
bool Parser::take(const OptionRow& row, const std::string& value)
{
    const std::string name = row.name;
    if (name == "--help")
        mHelp = true;
    else if (name == "--version")
        mVersion = true;
    else if (name == "--verbose")
        mResult.line.verbose = true;
    else if (row.apply != nullptr)
        mGiven.emplace_back(&row, value);
    else
        return fail("option " + name + " is not handled"); // a row without its reader
    return true;
}

// The command the positional arguments name, once they are all read.
const CommandRow* Parser::commandNamed() const
{
    return mPositional.empty() ? nullptr : FindCommand(mPositional[0]);
}

bool Parser::operands(const CommandRow& row)
{
    CommandLine& line = mResult.line;
    // Index 0 holds the command's name, which run has found before it calls this; with no
    // positional argument the subtraction would wrap around.
    const size_t given = mPositional.size() - 1;
    const std::string count = "(" + CountWord(given) + " given)";
    switch (row.command)
    {
    case Command::Render:
        if (!line.render.outDir.empty())
        {
            if (line.render.inPlace)
                return fail("--in-place and --out-dir cannot be used together");
            if (given == 0)
                return fail("render --out-dir needs at least one input file (none given)");
            for (size_t i = 1; i < mPositional.size(); ++i)
            {
                if (mPositional[i].empty() || mPositional[i] == "-")
                    return fail("render reads and writes files, not standard input or output");
                line.render.inputs.push_back(mPositional[i]);
            }
            return true;
        }
        if (line.render.suffixGiven)
            return fail("--suffix applies only with --out-dir");
        if (line.render.inPlace)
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
                // One file goes the way of a normal render with the same name on both sides and
                // leaves `inputs` empty, which is what makes RunRenderCommand render a single file
                // and not a batch.
                line.render.input = line.render.output = mPositional[1];
                return true;
            }
            // Several files, each replaced by its own result once it is processed.
            line.render.inputs.assign(mPositional.begin() + 1, mPositional.end());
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
        line.render.input = mPositional[1];
        line.render.output = mPositional[2];
        return true;
    case Command::StateShow:
        if (given == 0 || mPositional[1] != "show")
            return fail("state has one subcommand: state show FILE");
        // `given` counts "show" too, so show and FILE make 2, and the message subtracts 1: "state
        // show a b" has 3 and reports two. The test on `given` comes first so that index 2 exists.
        if (given != 2 || mPositional[2].empty())
            return fail("state show takes one chunk file (" + CountWord(given - 1) + " given)");
        line.stateShow.chunkFile = mPositional[2];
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
        // A lone "-" and an empty argument count as positional, which lets the operand checks
        // refuse them with their own messages.
        if (!onlyPositional && arg.size() > 1 && arg[0] == '-')
        {
            // The first '=' splits, so "--set=Gain=3" gives the name "--set" and the value
            // "Gain=3". Without one, substr takes the whole argument.
            const size_t equals = arg.find('=');
            const std::string name = arg == "-h" ? "--help" : arg.substr(0, equals);
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            {
                const std::string value = arg.substr(equals + 1);
                // The result is not looked at: a failure stays in mResult.error until the scan is
                // over.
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
    // Recorded before the error checks so that a failed result still names the command, which
    // UsageHint needs to point at its help.
    if (row != nullptr)
        line.command = row->command;
    if (mHelp)
    {
        // --help anywhere: the help of the command named, else the overview.
        mResult = ParsedCommandLine();
        mResult.ok = true;
        mResult.line.command = Command::Help;
        // "render --help" asks about render, "help render --help" does too, and "help --help" or
        // an unknown command leaves the topic empty for the overview.
        if (row != nullptr && row->command != Command::Help)
            mResult.line.helpTopic = row->name;
        else if (row != nullptr && mPositional.size() > 1 && FindCommand(mPositional[1]))
            mResult.line.helpTopic = FindCommand(mPositional[1])->name;
        return mResult;
    }
    // An error outranks --version, but a command or operands beside it are not looked at. This
    // comes before the --verbose check, which would otherwise refuse "--version --verbose".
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
    // Each value into the options of the command named; an option it does not take is said
    // once its operands are read.
    for (const auto& given : mGiven)
    {
        std::string error;
        // `apply` expects a command that takes its option, so the others are passed over here and
        // reported by the second loop.
        if ((given.first->commands & row->bit) != 0 &&
            !given.first->apply(line, given.second, error))
        {
            fail(error);
            return mResult;
        }
    }
    // Has to follow the loop above, because the render checks read outDir, inPlace and
    // suffixGiven.
    if (!operands(*row))
        return mResult;
    // Comes after the operands, so when both are wrong the operands' message is the one given.
    for (const auto& given : mGiven)
    {
        const OptionRow& option = *given.first;
        if ((option.commands & row->bit) == 0)
        {
            fail(std::string(option.name) + " applies only to " + CommandNames(option.commands));
            return mResult;
        }
    }
    mResult.ok = true;
    return mResult;
}

} // namespace

ParsedCommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    // The temporary parser lives to the end of the statement and its result is returned by value,
    // so nothing refers to `args` afterwards.
    return Parser(args).run();
}

} // namespace calvento::host
