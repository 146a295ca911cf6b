#include "host/cli/CommandLine.h"

#include "host/audio/AudioFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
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

// Which commands take an option, as bits; 0 for an unknown option.
constexpr int kForRender = 1;
constexpr int kForEditor = 2;
constexpr int kForAny = kForRender | kForEditor;
constexpr int kForValidate = 4;

int OptionCommands(const std::string& name)
{
    if (name == "--set" || name == "--state" || name == "--save-state" || name == "--tool" ||
        name == "--band" || name == "--png")
        return kForAny;
    if (name == "--block" || name == "--in-place" || name == "--jobs" || name == "--out-dir" ||
        name == "--suffix")
        return kForRender;
    if (name == "--report")
        return kForRender | kForValidate;
    if (name == "--strictness" || name == "--seed" || name == "--only")
        return kForValidate;
    if (name == "--event" || name == "--layout" || name == "--rate" || name == "--window")
        return kForEditor;
    return 0;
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
    bool takeValue(const std::string& name, const std::string* inlineValue, size_t& i,
                   std::string& value);
    bool setOnce(const std::string& name, const std::string& value, std::string& field);

    const std::vector<std::string>& mArgs;
    ParsedCommandLine mResult;
    std::vector<std::string> mPositional;
    std::vector<std::string> mOptionsSeen; // the command options, in order
};

bool Parser::takeValue(const std::string& name, const std::string* inlineValue, size_t& i,
                       std::string& value)
{
    if (inlineValue != nullptr)
    {
        value = *inlineValue;
        return true;
    }
    if (i + 1 >= mArgs.size())
    {
        return fail(name + " needs a value");
    }
    value = mArgs[++i];
    return true;
}

bool Parser::setOnce(const std::string& name, const std::string& value, std::string& field)
{
    if (!field.empty())
    {
        return fail(name + " given twice");
    }
    if (value.empty())
    {
        return fail(name + " needs a file name");
    }
    field = value;
    return true;
}

bool Parser::option(const std::string& name, const std::string* inlineValue, size_t& i)
{
    CommandLine& line = mResult.line;
    std::string value;
    if (name == "--plugin")
    {
        return takeValue(name, inlineValue, i, value) && setOnce(name, value, line.pluginPath);
    }
    if (OptionCommands(name) == 0)
    {
        return fail("unknown option " + name);
    }
    mOptionsSeen.push_back(name);
    if (name == "--window" || name == "--in-place")
    {
        if (inlineValue != nullptr)
            return fail(name + " takes no value");
        (name == "--window" ? line.window : line.inPlace) = true;
        return true;
    }
    if (!takeValue(name, inlineValue, i, value))
    {
        return false;
    }
    if (name == "--event")
    {
        EditorEvent event;
        return ParseEditorEvent(value, event, mResult.error) ? (line.events.push_back(event), true)
                                                             : false;
    }
    if (name == "--tool")
    {
        ToolChoice choice;
        return ParseToolChoice(value, choice, mResult.error) ? (line.tools.push_back(choice), true)
                                                             : false;
    }
    if (name == "--band")
    {
        if (line.band.given)
        {
            return fail("--band given twice");
        }
        return ParseBandChoice(value, line.band, mResult.error);
    }
    if (name == "--png")
    {
        return setOnce(name, value, line.pngFile);
    }
    if (name == "--layout")
    {
        return setOnce(name, value, line.layoutFile);
    }
    if (name == "--rate")
    {
        return ParseSampleRate(value, line.sampleRate, mResult.error);
    }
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
        if (line.seedGiven)
            return fail("--seed given twice");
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
        if (line.jobs != 0)
        {
            return fail("--jobs given twice");
        }
        if (!ParseCount(value, kMaxJobs, line.jobs))
        {
            return fail("--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs));
        }
        return true;
    }
    if (name == "--out-dir")
    {
        return setOnce(name, value, line.outDir);
    }
    if (name == "--suffix")
    {
        if (line.suffixGiven)
        {
            return fail("--suffix given twice");
        }
        if (value.find_first_of("/\\:") != std::string::npos || value == "." || value == "..")
        {
            return fail("--suffix must not hold a path separator");
        }
        line.suffixGiven = true;
        line.suffix = value;
        return true;
    }
    if (name == "--state")
    {
        return setOnce(name, value, line.stateFile);
    }
    if (name == "--save-state")
    {
        return setOnce(name, value, line.saveStateFile);
    }
    return setOnce(name, value, line.reportFile);
}

ParsedCommandLine Parser::run()
{
    bool onlyPositional = false;
    for (size_t i = 0; i < mArgs.size(); ++i)
    {
        const std::string& arg = mArgs[i];
        if (!onlyPositional && (arg == "--help" || arg == "-h"))
        {
            mResult.line.command = Command::Help;
            mResult.ok = true;
            return mResult;
        }
        if (!onlyPositional && arg == "--")
        {
            onlyPositional = true;
            continue;
        }
        if (!onlyPositional && arg.size() > 1 && arg[0] == '-')
        {
            const size_t equals = arg.find('=');
            if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos)
            {
                const std::string value = arg.substr(equals + 1);
                if (!option(arg.substr(0, equals), &value, i))
                {
                    return mResult;
                }
            }
            else if (!option(arg, nullptr, i))
            {
                return mResult;
            }
            continue;
        }
        mPositional.push_back(arg);
    }

    CommandLine& line = mResult.line;
    if (mPositional.empty())
    {
        fail("no command given");
        return mResult;
    }
    const std::string& command = mPositional[0];
    const size_t operands = mPositional.size() - 1;
    if (command == "describe" || command == "params")
    {
        line.command = command == "describe" ? Command::Describe : Command::Params;
        if (operands != 0)
        {
            fail(command + " takes no arguments");
        }
    }
    else if (command == "render")
    {
        line.command = Command::Render;
        const bool inPlace =
            std::find(mOptionsSeen.begin(), mOptionsSeen.end(), "--in-place") != mOptionsSeen.end();
        if (!line.outDir.empty())
        {
            if (inPlace)
            {
                fail("--in-place and --out-dir cannot be used together");
            }
            if (operands == 0)
            {
                fail("render --out-dir needs at least one input file");
            }
            for (size_t i = 1; i < mPositional.size(); ++i)
            {
                if (mPositional[i].empty() || mPositional[i] == "-")
                {
                    fail("render reads and writes files, not standard input or output");
                }
                line.inputs.push_back(mPositional[i]);
            }
        }
        else if (line.suffixGiven)
        {
            fail("--suffix applies only with --out-dir");
        }
        else if (inPlace && operands != 1)
        {
            fail("render --in-place takes the input file alone: it is replaced by the result");
        }
        else if (inPlace)
        {
            line.input = line.output = mPositional[1];
            if (line.input.empty() || line.input == "-")
            {
                fail("render --in-place needs an input file");
            }
        }
        else if (operands != 2)
        {
            fail("render needs an input and an output file (or --in-place and the input alone)");
        }
        else if (mPositional[1] == "-" || mPositional[2] == "-")
        {
            fail("render reads and writes files, not standard input or output");
        }
        else
        {
            line.input = mPositional[1];
            line.output = mPositional[2];
            if (line.input.empty() || line.output.empty())
            {
                fail("render needs an input and an output file");
            }
        }
    }
    else if (command == "editor")
    {
        line.command = Command::Editor;
        if (operands != 0)
        {
            fail("editor takes no arguments");
        }
    }
    else if (command == "state")
    {
        line.command = Command::StateShow;
        if (operands != 2 || mPositional[1] != "show" || mPositional[2].empty())
        {
            fail("state needs: state show FILE");
        }
        else
        {
            line.chunkFile = mPositional[2];
        }
    }
    else if (command == "validate")
    {
        line.command = Command::Validate;
        if (operands != 0)
        {
            fail("validate takes no arguments");
        }
    }
    else
    {
        fail("unknown command \"" + command + "\"");
    }
    const int wanted = line.command == Command::Render     ? kForRender
                       : line.command == Command::Editor   ? kForEditor
                       : line.command == Command::Validate ? kForValidate
                                                           : 0;
    for (const std::string& name : mOptionsSeen)
    {
        const int commands = OptionCommands(name);
        if ((commands & wanted) == 0)
        {
            fail(name + (commands == kForAny ? " applies only to render and editor"
                         : commands == (kForRender | kForValidate)
                             ? " applies only to render and validate"
                         : commands == kForRender   ? " applies only to render"
                         : commands == kForValidate ? " applies only to validate"
                                                    : " applies only to editor"));
            break;
        }
    }
    mResult.ok = mResult.error.empty();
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

std::string UsageText()
{
    std::string text =
        "Usage:\n"
        "  calvento-host [--plugin PATH] describe\n"
        "  calvento-host [--plugin PATH] params\n"
        "  calvento-host [--plugin PATH] render IN OUT|--in-place [--set ID=VALUE]...\n"
        "                [--state FILE] [--save-state FILE] [--block FRAMES] [--report FILE]\n"
        "                [--tool NAME[=PRESET]]... [--band LOW:HIGH] [--png FILE]\n"
        "                [--jobs N]\n"
        "  calvento-host [--plugin PATH] render --out-dir DIR [--suffix TEXT] IN...\n"
        "                [the render options above]\n"
        "  calvento-host [--plugin PATH] editor [--state FILE] [--set ID=VALUE]...\n"
        "                [--tool NAME[=PRESET]]... [--band LOW:HIGH] [--event EVENT]...\n"
        "                [--png FILE] [--layout FILE] [--save-state FILE] [--rate HZ]\n"
        "                [--window]\n"
        "  calvento-host state show FILE\n"
        "  calvento-host [--plugin PATH] validate [--strictness 1..10] [--seed N]\n"
        "                [--report FILE] [--only CHECK]...\n"
        "  calvento-host --help\n"
        "\n"
        "Loads the Calvento plug-in through its entry points and drives it as a workstation's\n"
        "offline processing does.\n"
        "\n"
        "Commands:\n"
        "  describe          print the plug-in's effect description as JSON\n"
        "  params            print the parameters of a new instance as JSON\n"
        "  render IN OUT     process IN into OUT with one plug-in instance per channel,\n"
        "                    after choosing tools in the first instance's editor\n"
        "  render --out-dir DIR IN...\n"
        "                    process every IN with the same settings (the editor opens\n"
        "                    once) into DIR under its own name; one line per file\n"
        "  editor            open the editor headless, play the events, print its layout\n"
        "                    as JSON\n"
        "  state show FILE   print the parameter values in a chunk record (--save-state)\n"
        "  validate          check the plug-in as a strict workstation would: load,\n"
        "                    description, parameters, state, editor, render, threads\n"
        "\n"
        "Options:\n"
        "  --plugin PATH      the plug-in bundle folder (Calvento.aaxplugin) or its library\n"
        "                     file; default: the bundle built beside this program\n"
        "  --set ID=VALUE     with the editor open, set parameter ID to the normalized VALUE\n"
        "                     (0 to 1), e.g. --set Par1=1 --set Men1=0.03; repeatable\n"
        "  --state FILE       restore a chunk record saved with --save-state first\n"
        "  --save-state FILE  at the end, write the (first channel's) chunk record\n"
        "  --block FRAMES     frames per block handed to the plug-in (default 1024)\n"
        "  --in-place         render IN onto itself (no OUT): the recording is replaced once\n"
        "                     the result is on the disk; without it, IN and OUT (and every\n"
        "                     other file named) must be different files\n"
        "  --jobs N           channels of a file rendered at once (default: the processor\n"
        "                     count)\n"
        "  --out-dir DIR      render every input into DIR (the inputs' names kept)\n"
        "  --suffix TEXT      with --out-dir, TEXT added before each output's extension\n"
        "  --report FILE      write a JSON report: per channel the final \"Comm\" status\n"
        "                     code, its meaning, the frame count and every parameter value;\n"
        "                     the editor's status line after the render; validate: every\n"
        "                     check with its figures and failures\n"
        "  --tool NAME[=PRESET]  in the editor, switch on the tool named NAME and choose\n"
        "                     its preset by name; repeatable\n"
        "  --band LOW:HIGH    in the editor, type the frequency range (whole hertz) and\n"
        "                     switch it on\n"
        "  --png FILE         a picture of the editor at the end\n"
        "  --event EVENT      a user action in the editor, in order; repeatable:\n"
        "                     down|move|up|click:X,Y[:BUTTONS]  type:X,Y:TEXT\n"
        "                     menu:X,Y:ENTRY  key:K  timer  (BUTTONS: left, middle,\n"
        "                     right, shift, control, alt, apple joined by +)\n"
        "  --layout FILE      write the editor's layout JSON there, not to standard output\n"
        "  --rate HZ          the host's sample rate for the editor (default 48000)\n"
        "  --window           then open the editor in a window until it is closed\n"
        "                     (Windows build)\n"
        "  --strictness N     validate: cycles, random states and events scale with N\n"
        "                     (1 to 10, default 5)\n"
        "  --seed N           validate: the random seed (default: a new one, printed)\n"
        "  --only CHECK       validate: run only the named checks; repeatable\n"
        "\n";
    text += AudioFormatsNote();
    text += "\n"
            "\n"
            "Exit status: 0 every channel processed; 1 error (unreadable input, unwritable\n"
            "output, plug-in failure); 2 usage error; 3 a channel passed its audio through\n"
            "unprocessed after a failure (the message names the status code). With --out-dir:\n"
            "0 every file processed, 3 some audio passed through, 1 a file could not be read\n"
            "or written (the other files are still rendered). validate: 0 every check passed;\n"
            "1 a check failed; 2 usage error.\n";
    return text;
}

} // namespace calvento::host
