// The option and command tables, and the close names offered for a word that is not in them.

#include "host/cli/CommandLine.h"

#include "host/cli/Commands.h"
#include "host/cli/EditorScript.h"
#include "host/cli/OptionValues.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

// Where the options that several commands take go, for the command named.
EditorChoices& Choices(CommandLine& line)
{
    // line.command must already be set when an option is applied, since it alone picks the field.
    // The rows that reach this function are marked kForRender | kForEditor; a third command added
    // to one of them would write into the render choices unless this test grows with it.
    return line.command == Command::Editor ? line.editor.choices : line.render.choices;
}
// Hands out the field itself, so that SetFile can check the value and store it in one call for
// either command.
std::string& SavedStateFile(CommandLine& line)
{
    return line.command == Command::Editor ? line.editor.saveStateFile : line.render.saveStateFile;
}
std::string& PictureFile(CommandLine& line)
{
    return line.command == Command::Editor ? line.editor.pngFile : line.render.pngFile;
}
// Splits on Validate, not on Editor like the two above, because --report belongs to render and
// validate. Any other command would end up in the render field.
std::string& ReportFile(CommandLine& line)
{
    return line.command == Command::Validate ? line.validate.reportFile : line.render.reportFile;
}

// Meant for error messages: a quote inside the text is kept as it is, so the result is not escaped
// for JSON or a shell.
std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Stores a path that one of the file options was given. An empty value is refused before the field
// is touched, so whatever it held stays. Nothing is opened or looked up here, and "-" is stored
// like any other text, which is how --report and --layout can pass on their sign for standard
// output.
bool SetFile(const char* name, const std::string& value, std::string& field, std::string& error)
{
    if (value.empty())
    {
        error = std::string(name) + " needs a file name";
        return false;
    }
    field = value;
    return true;
}

// The path sits on the command line object itself and not in one command's part of it, because
// several commands take --plugin.
bool ApplyPlugin(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--plugin", value, line.pluginPath, error);
}

// Parses into a local choice and compares it with the ones already taken before adding it, so a
// refused value leaves the list as it was. Names match without regard to case: after "Gain=+3 dB",
// the value "gain=-6 dB" is refused, although the presets differ.
bool ApplyTool(CommandLine& line, const std::string& value, std::string& error)
{
    ToolChoice choice;
    if (!ParseToolChoice(value, choice, error))
        return false;
    // Takes its text by value, so the lowered copy serves the comparison alone and the stored
    // names keep the case they were typed in. The cast to unsigned char is needed because
    // std::tolower is undefined for negative values, which a plain char can hold for bytes above
    // 127.
    const auto lower = [](std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    };
    std::vector<ToolChoice>& tools = Choices(line).tools;
    for (const ToolChoice& earlier : tools)
    {
        if (lower(earlier.name) == lower(choice.name))
        {
            // Only the parsed parts of the earlier option are kept, so its text is put together
            // again for the message. The equals sign appears only if a preset was given: "Gain"
            // stays "Gain", while "Gain" with "-6 dB" becomes "Gain=-6 dB".
            const std::string first =
                earlier.name + (earlier.hasPreset ? "=" + earlier.preset : "");
            error = "--tool " + Quoted(choice.name) + " given twice (" + Quoted(first) + " and " +
                    Quoted(value) + "): a tool runs once, with one preset";
            return false;
        }
    }
    tools.push_back(choice);
    return true;
}

// The field is handed straight to ParseBandChoice along with the error text, so the format and the
// limits of a band are decided there and not here.
bool ApplyBand(CommandLine& line, const std::string& value, std::string& error)
{
    return ParseBandChoice(value, Choices(line).band, error);
}

// Splits at the first equals sign. For "Par2=1" that is position 4, which gives the identifier
// "Par2" and the value text "1". A value such as "=0.5" has its sign at position 0, so it names no
// parameter and is refused like one without a sign.
bool ApplySet(CommandLine& line, const std::string& value, std::string& error)
{
    const size_t equals = value.find('=');
    if (equals == std::string::npos || equals == 0)
    {
        error = "--set needs ID=VALUE, got \"" + value + "\"";
        return false;
    }
    ParameterSetting setting;
    setting.id = value.substr(0, equals);
    // Both ends of the range are accepted, so 0 and 1 are valid settings. The text after the sign
    // has to parse first, as the || stops before reading setting.value when it does not. The
    // identifier is not compared with the plug-in's parameters at this point.
    if (!ParseValue(value.substr(equals + 1), setting.value) || setting.value < 0.0 ||
        setting.value > 1.0)
    {
        error = "--set " + setting.id + ": the value must be a number from 0 to 1";
        return false;
    }
    // Unlike --tool, the same identifier may come again: each setting is added in the order given,
    // and none replaces an earlier one here.
    Choices(line).settings.push_back(setting);
    return true;
}

bool ApplyState(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--state", value, Choices(line).stateFile, error);
}

// The name in the message is fixed, but the field depends on the command: the same option fills
// the editor's or the render's saved state file.
bool ApplySaveState(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--save-state", value, SavedStateFile(line), error);
}

bool ApplyReport(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--report", value, ReportFile(line), error);
}

bool ApplyPng(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--png", value, PictureFile(line), error);
}

// ParseCount is given the render field directly, so success needs no further step. The upper limit
// in the message comes from the constant used in the check, which keeps the two in step; the lower
// limit of 1 is written out by hand.
bool ApplyBlock(CommandLine& line, const std::string& value, std::string& error)
{
    if (ParseCount(value, kMaxBlockFrames, line.render.blockFrames))
        return true;
    error = "--block needs a whole number of frames from 1 to " + std::to_string(kMaxBlockFrames);
    return false;
}

// The assignment sets the flag and its result, true, is also the answer that the option was
// accepted. The other options without a value use the same form. They cannot fail, so the value
// and error parameters are left unnamed.
bool ApplyInPlace(CommandLine& line, const std::string&, std::string&)
{
    return line.render.inPlace = true;
}

bool ApplyOutDir(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--out-dir", value, line.render.outDir, error);
}

// The suffix becomes part of a file name, so separators are refused whatever the platform:
// "-quiet" passes, while "a/b", "a\b" and "c:x" do not. The names "." and ".." are refused only as
// the whole text; a suffix such as ".new" is accepted. An empty suffix is accepted too.
bool ApplySuffix(CommandLine& line, const std::string& value, std::string& error)
{
    if (value.find_first_of("/\\:") != std::string::npos || value == "." || value == "..")
    {
        error = "--suffix must not hold a path separator";
        return false;
    }
    // The flag is needed beside the text because an empty suffix is a valid value: the text alone
    // could not tell --suffix with nothing in it from no --suffix at all.
    line.render.suffixGiven = true;
    line.render.suffix = value;
    return true;
}

// Follows the pattern of ApplyBlock: the limit is shared between the check and the message, and
// the error is written only after ParseCount has refused the value.
bool ApplyJobs(CommandLine& line, const std::string& value, std::string& error)
{
    if (ParseCount(value, kMaxJobs, line.render.jobs))
        return true;
    error = "--jobs needs a whole number from 1 to " + std::to_string(kMaxJobs);
    return false;
}

bool ApplyQuiet(CommandLine& line, const std::string&, std::string&)
{
    return line.render.quiet = true;
}

// The only upper limit applied here is kMaxTimeoutSeconds. The deadline that the help text
// mentions depends on the length of the audio, which is not known from the option alone.
bool ApplyTimeout(CommandLine& line, const std::string& value, std::string& error)
{
    if (ParseCount(value, kMaxTimeoutSeconds, line.render.timeoutSeconds))
        return true;
    error =
        "--timeout needs a whole number of seconds from 1 to " + std::to_string(kMaxTimeoutSeconds);
    return false;
}

bool ApplyDither(CommandLine& line, const std::string&, std::string&)
{
    return line.render.dither = true;
}

bool ApplyAllowPassThrough(CommandLine& line, const std::string&, std::string&)
{
    return line.render.allowPassThrough = true;
}

bool ApplyNoClobber(CommandLine& line, const std::string&, std::string&)
{
    // Both branches name a bool field, so the reference binds to the real one and the assignment
    // below reaches the command line. With a plain bool here the option would change only a local
    // copy.
    bool& noClobber =
        line.command == Command::Editor ? line.editor.noClobber : line.render.noClobber;
    return noClobber = true;
}

// Adds to the editor's list directly instead of going through Choices, as the editor is the one
// command whose row allows --event. The events keep the order of the command line, which matters
// because a down, a move and an up only make a drag in that order. A value that does not parse
// adds nothing.
bool ApplyEvent(CommandLine& line, const std::string& value, std::string& error)
{
    EditorEvent event;
    if (!ParseEditorEvent(value, event, error))
        return false;
    line.editor.choices.events.push_back(event);
    return true;
}

bool ApplyLayout(CommandLine& line, const std::string& value, std::string& error)
{
    return SetFile("--layout", value, line.editor.layoutFile, error);
}

// ParseSampleRate receives both the field and the error text, so the accepted rates and the
// wording of a refusal are settled there.
bool ApplyRate(CommandLine& line, const std::string& value, std::string& error)
{
    return ParseSampleRate(value, line.editor.sampleRate, error);
}

bool ApplyWindow(CommandLine& line, const std::string&, std::string&)
{
    return line.editor.window = true;
}

bool ApplyJson(CommandLine& line, const std::string&, std::string&)
{
    return line.tools.json = true;
}

bool ApplyNames(CommandLine& line, const std::string&, std::string&)
{
    return line.stateShow.names = true;
}

// ParseWholeNumber is told only the upper limit, so the lower one is tested here. The message
// spells the range out instead of building it from the constants, so it has to be edited together
// with kMinStrictness and kMaxStrictness.
bool ApplyStrictness(CommandLine& line, const std::string& value, std::string& error)
{
    long strictness = 0;
    if (!ParseWholeNumber(value, kMaxStrictness, strictness) || strictness < kMinStrictness)
    {
        error = "--strictness needs a whole number from 1 to 10";
        return false;
    }
    // The narrowing from long to int comes after the range check, so it cannot change the number.
    line.validate.strictness = static_cast<int>(strictness);
    return true;
}

// Reads an unsigned 64-bit number, a range too wide for the long that ApplyStrictness uses. The
// field is written before the text has been checked, so after a refusal it may hold a partial or
// clamped number; seedGiven is set only once every check has passed.
bool ApplySeed(CommandLine& line, const std::string& value, std::string& error)
{
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would make a good seed look out of range.
    errno = 0;
    line.validate.seed = std::strtoull(value.c_str(), &end, 10);
    // The first character must be a digit because strtoull itself skips leading spaces and accepts
    // a sign: "-1" would otherwise become 18446744073709551615. The errno test catches
    // 18446744073709551616, one past the largest value, and the end test catches trailing text: in
    // "12x" parsing stops after 2 of 3 characters.
    if (value.empty() || value[0] < '0' || value[0] > '9' || errno != 0 ||
        end != value.c_str() + value.size())
    {
        error = "--seed needs a whole number from 0 to 18446744073709551615";
        return false;
    }
    // Zero is a valid seed, so a separate flag has to record that one was given.
    line.validate.seedGiven = true;
    return true;
}

// Only an empty name is refused here; other text is added without being compared with the checks
// that exist, and a repeated name is kept twice.
bool ApplyOnly(CommandLine& line, const std::string& value, std::string& error)
{
    if (value.empty())
    {
        error = "--only needs a check name";
        return false;
    }
    line.validate.onlyChecks.push_back(value);
    return true;
}

} // namespace

// The option table. One row per option; the parser, the commands' help and the checks of
// which command takes what all read it.
const OptionRow kOptions[] = {
    {"--plugin", "PATH", kForPlugin | kForStateShow, false,
     "the plug-in bundle folder (Calvento.aaxplugin) or its library file;\n"
     "default: the bundle beside this program",
     ApplyPlugin},
    {"--tool", "NAME[=PRESET]", kForRender | kForEditor, true,
     "in the editor, switch on the tool named NAME and choose its preset by\n"
     "name (see 'calvento-host tools'); repeatable, once per tool. The\n"
     "companion applies its tools in its own order, whatever the order here",
     ApplyTool},
    {"--band", "LOW:HIGH", kForRender | kForEditor, false,
     "in the editor, type the frequency band in whole hertz and switch it on:\n"
     "the tools then process that band alone",
     ApplyBand},
    {"--set", "ID=VALUE", kForRender | kForEditor, true,
     "with the editor open, set parameter ID (see 'calvento-host params') to\n"
     "the normalized VALUE (0 to 1); e.g. --set Par2=1 --set Men2=0.01\n"
     "switches tool 2 on with its preset 1; repeatable",
     ApplySet},
    {"--state", "FILE", kForRender | kForEditor, false,
     "restore a chunk record saved with --save-state first", ApplyState},
    {"--save-state", "FILE", kForRender | kForEditor, false,
     "at the end, write the (first channel's) chunk record", ApplySaveState},
    {"--report", "FILE", kForRender | kForValidate, false,
     "write a JSON report (render: - for standard output); render: per channel the\n"
     "final \"Comm\" status code, its meaning, the frame count and every\n"
     "parameter value, the editor's status line; validate: every check",
     ApplyReport},
    {"--png", "FILE", kForRender | kForEditor, false, "a picture of the editor at the end",
     ApplyPng},
    {"--block", "FRAMES", kForRender, false,
     "frames per block handed to the plug-in (default 1024)", ApplyBlock},
    {"--in-place", nullptr, kForRender, false,
     "render each IN onto itself (no OUT): a recording is replaced once its processed "
     "result is on the disk, never by audio passed through; without it, IN and OUT (and "
     "every other file named) must be different files",
     ApplyInPlace},
    {"--out-dir", "DIR", kForRender, false,
     "render every IN into DIR under its own name, with the same settings (the editor opens "
     "once); an IN that is a folder gives its audio files; one line per file (render "
     "--out-dir DIR IN...)",
     ApplyOutDir},
    {"--suffix", "TEXT", kForRender, false,
     "with --out-dir, TEXT added before each output's extension", ApplySuffix},
    {"--jobs", "N", kForRender, false,
     "channels of a file rendered at once (default: the processor count)", ApplyJobs},
    {"--quiet", nullptr, kForRender, false, "no summary line after the render", ApplyQuiet},
    {"--timeout", "SECONDS", kForRender, false,
     "give up waiting for the companion's answer after SECONDS (at most the plug-in's own\n"
     "deadline: 10 minutes plus 10 seconds per second of audio); the render then ends with\n"
     "nothing written (exit 1)",
     ApplyTimeout},
    {"--dither", nullptr, kForRender, false,
     "TPDF dither before rounding to an 8, 16 or 24-bit output (off by default; the same "
     "every run)",
     ApplyDither},
    {"--allow-pass-through", nullptr, kForRender, false,
     "write OUT even when a channel passed its audio through unprocessed (exit 3);\n"
     "without it such a render writes no audio and leaves an existing OUT as it\n"
     "was. --in-place never rewrites IN with its own audio",
     ApplyAllowPassThrough},
    {"--no-clobber", nullptr, kForRender | kForEditor, false,
     "refuse, before any work, to replace any file the command would write\n"
     "(render: OUT, --report; both: --save-state, --png; editor: --layout);\n"
     "the existing file is left untouched",
     ApplyNoClobber},
    {"--event", "EVENT", kForEditor, true,
     "a user action in the editor, in order; repeatable:\n"
     " down|move|up|click:X,Y[:BUTTONS]\n"
     " type:X,Y:TEXT  menu:X,Y:ENTRY  key:K  timer\n"
     " (BUTTONS: left, middle, right, shift, control, alt, apple joined by +)",
     ApplyEvent},
    {"--layout", "FILE", kForEditor, false,
     "write the editor's layout JSON to FILE (- for standard output)", ApplyLayout},
    {"--rate", "HZ", kForEditor, false, "the host's sample rate for the editor (default 48000)",
     ApplyRate},
    {"--window", nullptr, kForEditor, false,
     "then open the editor in a window until it is closed (Windows build)", ApplyWindow},
    {"--json", nullptr, kForTools, false, "print the list as JSON, for scripts", ApplyJson},
    {"--names", nullptr, kForStateShow, false,
     "also name the tools switched on, their presets and the band (\"choices\"), as the\n"
     "companion on port 51121 names them; plain numbers when none answers",
     ApplyNames},
    {"--strictness", "N", kForValidate, false,
     "cycles, random states and events scale with N (1 to 10, default 5)", ApplyStrictness},
    {"--seed", "N", kForValidate, false, "the random seed (default: a new one, printed)",
     ApplySeed},
    {"--only", "CHECK", kForValidate, true,
     "run only the named checks (load, description, parameters, state,\n"
     "editor, render, threads); repeatable",
     ApplyOnly},
    {"--help", nullptr, ~0u, true, "this help (also -h, and 'calvento-host help COMMAND')",
     nullptr},
    {"--version", nullptr, ~0u, false,
     "the program's version, one line; with --verbose also the audio formats this\n"
     "build reads and writes",
     nullptr},
    {"--verbose", nullptr, 0u, false, "with --version: the details", nullptr},
};
// Follows the array when a row is added. Code that walks the rows must allow for two kinds of
// null: a null value name marks an option without a value, and --help, --version and --verbose
// have no function to call. Their masks differ too: ~0u shares a bit with every nonzero command
// mask, while the 0u of --verbose shares none.
const size_t kOptionCount = sizeof kOptions / sizeof kOptions[0];

// The command table, in the order the overview lists them; the examples are run by the tests
// against the reference companion, with a stereo in.wav in the working folder.
const CommandRow kCommands[] = {
    {Command::Render, kForRender, "render", "IN OUT | --in-place IN... | --out-dir DIR IN...",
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
     "the time. IN and OUT are files: '-' (standard input or output) is not taken for\n"
     "audio, as a render reads its input more than once (--report - is standard output).",
     "calvento-host render in.wav out.wav --tool \"Gain=-6 dB\"\n"
     "calvento-host render in.wav norm.wav --tool \"Peak normalise=-1 dBFS\" --save-state "
     "my.chunk\n"
     "calvento-host render in.wav dc.wav --tool \"DC removal=Subtract mean\" --report -\n"
     "calvento-host render in.wav band.wav --tool \"Gain=+3 dB\" --band 200:4000\n"
     "calvento-host render in.wav again.wav --state my.chunk --quiet\n"
     "calvento-host render in.wav set.wav --set Par2=1 --set Men2=0.01\n"
     "calvento-host render --out-dir . --suffix -quiet in.wav --tool \"Gain=-6 dB\"",
     RunRenderCommand},
    {Command::Tools, kForTools, "tools", "", "list the companion's tools, presets and band range",
     "Opens the plug-in's editor, which asks the companion application on localhost port\n"
     "51121 what it offers, and lists every tool with its presets (the names --tool takes),\n"
     "the companion's version and the band's range. When no companion answers it prints\n"
     "the editor's status and exits 1.",
     "calvento-host tools\n"
     "calvento-host tools --json",
     RunToolsCommand},
    {Command::Editor, kForEditor, "editor", "",
     "open the editor headless, play choices and events, show the result",
     "Opens the plug-in's editor without a window (asking the companion on port 51121),\n"
     "applies --state, --tool, --band and --set, plays the --event actions in order, then\n"
     "writes what was asked: the layout JSON (--layout), a picture (--png), the saved\n"
     "state (--save-state).",
     "calvento-host editor --png editor.png\n"
     "calvento-host editor --tool \"Fade in=1 s\" --layout layout.json --save-state fade.chunk\n"
     "calvento-host editor --layout -",
     RunEditorCommand},
    {Command::StateShow, kForStateShow, "state", "FILE",
     "print the parameter values in a chunk record (--save-state)",
     "Prints the chunk record FILE (written by --save-state) as JSON: its header, the raw\n"
     "value of every parameter, and what each means (tools on or off, preset numbers, the\n"
     "band in hertz).",
     "calvento-host state show my.chunk\n"
     "calvento-host state show --names my.chunk",
     RunStateShowCommand},
    {Command::Params, kForParams, "params", "", "print the parameters of a new instance as JSON",
     "Prints every parameter of a new instance as JSON: identifier (what --set takes),\n"
     "name, default, steps, type, value, the plug-in's display text and what it means.",
     "calvento-host params", RunParamsCommand},
    {Command::Describe, kForDescribe, "describe", "",
     "print the plug-in's effect description as JSON",
     "Prints the plug-in's effect description as JSON: names, category, properties,\n"
     "factories, the package, and what its other entry points answer (with result names).",
     "calvento-host describe", RunDescribeCommand},
    {Command::Validate, kForValidate, "validate", "",
     "check the plug-in as a strict workstation would",
     "Checks the plug-in as a strict workstation would: load, description, parameters,\n"
     "state, editor, render, threads; one line per check, then a summary.",
     "calvento-host validate --strictness 1 --only load --only description", RunValidateCommand},
    {Command::Help, 0, "help", "[COMMAND]", "this overview, or one command's help",
     "Prints the overview, or the help of COMMAND (as 'calvento-host COMMAND --help').",
     "calvento-host help render", RunHelpCommand},
};
// Counted from the array, so a new command needs only its row. The help row has the mask 0, which
// has no bit in common with any option row, not even with the ~0u of --help.
const size_t kCommandCount = sizeof kCommands / sizeof kCommands[0];

// Returns a pointer into the static table, which stays valid for the whole run and is not the
// caller's to free. The result is null for a value without a row, so it has to be tested before
// use. If two rows shared a value, the first would be found.
const CommandRow* FindCommand(Command command)
{
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        if (kCommands[i].command == command)
            return &kCommands[i];
    }
    return nullptr;
}

// The match is exact and case-sensitive: "render" is found, "Render" and "" are not. The state
// command is listed under "state" alone, so the text "state show" from its examples finds no row;
// the second word has to be dealt with apart from this search.
const CommandRow* FindCommand(const std::string& name)
{
    for (size_t i = 0; i < kCommandCount; ++i)
    {
        if (name == kCommands[i].name)
            return &kCommands[i];
    }
    return nullptr;
}

// The position in the array is the number it spells, so the words must stay in order without gaps.
// The size test comes before the index is used: 0 gives "none", 12 gives "twelve", and 13 is past
// the end and gives "13".
std::string CountWord(size_t count)
{
    static const char* const kWords[] = {"none", "one",    "two",   "three", "four",
                                         "five", "six",    "seven", "eight", "nine",
                                         "ten",  "eleven", "twelve"};
    return count < sizeof kWords / sizeof kWords[0] ? kWords[count] : std::to_string(count);
}

} // namespace calvento::host
