// The option and command tables, and the close names offered for a word that is not in them.

#include "host/cli/CommandLine.h"

#include "host/audio/AudioFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace calvento::host
{

// The option table. One row per option; the parser, the commands' help and the checks of
// which command takes what all read it.
const OptionRow kOptions[] = {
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
     "render each IN onto itself (no OUT): a recording is replaced once its processed "
     "result is on the disk, never by audio passed through; without it, IN and OUT (and "
     "every other file named) must be different files"},
    {"--out-dir", "DIR", kForRender, false,
     "render every IN into DIR under its own name, with the same settings (the editor opens "
     "once); an IN that is a folder gives its audio files; one line per file (render "
     "--out-dir DIR IN...)"},
    {"--suffix", "TEXT", kForRender, false,
     "with --out-dir, TEXT added before each output's extension"},
    {"--jobs", "N", kForRender, false,
     "channels of a file rendered at once (default: the processor count)"},
    {"--quiet", nullptr, kForRender, false, "no summary line after the render"},
    {"--timeout", "SECONDS", kForRender, false,
     "give up waiting for the companion's answer after SECONDS (at most the plug-in's own\n"
     "deadline: 10 minutes plus 10 seconds per second of audio); the render then ends with\n"
     "nothing written (exit 1)"},
    {"--dither", nullptr, kForRender, false,
     "TPDF dither before rounding to an 8, 16 or 24-bit output (off by default; the same "
     "every run)"},
    {"--allow-pass-through", nullptr, kForRender, false,
     "write OUT even when a channel passed its audio through unprocessed (exit 3);\n"
     "without it such a render writes no audio and leaves an existing OUT as it\n"
     "was. --in-place never rewrites IN with its own audio"},
    {"--no-clobber", nullptr, kForRender, false,
     "refuse, before any work, to replace any existing output (OUT, --report,\n"
     "--save-state, --png); the existing file is left untouched"},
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
    {"--names", nullptr, kForStateShow, false,
     "also name the tools switched on, their presets and the band (\"choices\"), as the\n"
     "companion on port 51121 names them; plain numbers when none answers"},
    {"--strictness", "N", kForValidate, false,
     "cycles, random states and events scale with N (1 to 10, default 5)"},
    {"--seed", "N", kForValidate, false, "the random seed (default: a new one, printed)"},
    {"--only", "CHECK", kForValidate, true,
     "run only the named checks (load, description, parameters, state,\n"
     "editor, render, threads); repeatable"},
    {"--help", nullptr, ~0u, true, "this help (also -h, and 'calvento-host help COMMAND')"},
    {"--version", nullptr, ~0u, false,
     "the program's version, one line; with --verbose also the audio formats this\n"
     "build reads and writes"},
    {"--verbose", nullptr, 0u, false, "with --version: the details"},
};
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
     "calvento-host state show my.chunk\n"
     "calvento-host state show --names my.chunk"},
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

const CommandRow* FindCommand(const std::string& name)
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

} // namespace calvento::host
