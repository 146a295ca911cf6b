// The help texts: the overview, each command's help, the usage hint and the version, all
// read from the option and command tables.

#include "host/cli/CommandLine.h"

#include "host/audio/AudioFile.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace calvento::host
{
namespace
{

// `text` as lines of at most `width` characters, broken at blanks; every line but the first
// indented by `column`. A line break in `text` is kept only before a blank ("\n " starts a
// line of its own); otherwise it is taken as a blank.
std::string Wrapped(const std::string& text, size_t column, size_t width)
{
    // The result ends in a line break even for an empty `text`, so callers append it as it is.
    // `line` collects words until the next one would overflow, then flush moves it to `out`.
    std::string out;
    std::string line;
    auto flush = [&]()
    {
        // The first line goes out without indent because it continues what the caller already
        // wrote, such as an option's padded head.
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
        // The 1 is the blank between words: at width 10, "render" (6) and "input" (5) make 12, so
        // "input" starts the next line. A word longer than `width` is not split and gets a line to
        // itself.
        if (!line.empty() && line.size() + 1 + word.size() > width)
            flush();
        line += (line.empty() ? "" : " ") + word;
        // compare returns 0 on a match, so the separator is skipped except for "\n ", where `at`
        // stays on the line break for the check at the top of the loop. Skipping it here would
        // join the two lines.
        at = end == std::string::npos ? text.size() : end + (text.compare(end, 2, "\n ") ? 1 : 0);
    }
    // The last line has no word after it to push it out.
    if (!line.empty() || out.empty())
        flush();
    return out;
}

constexpr size_t kWidth = 79;

// "  --set ID=VALUE     help..." with the help at column 22, or on the next line.
std::string OptionLine(const OptionRow& row)
{
    constexpr size_t kColumn = 22;
    std::string head = std::string("  ") + row.name;
    if (row.value != nullptr)
        head += std::string(" ") + row.value;
    // At least two blanks separate head and help: "  --set ID=VALUE" is 16 long and gets 6, a head
    // of 20 gets 2, and one of 21 or more sends the help to the next line.
    if (head.size() + 1 >= kColumn)
        head += "\n" + std::string(kColumn, ' ');
    else
        head += std::string(kColumn - head.size(), ' ');
    return head + Wrapped(row.help, kColumn, kWidth - kColumn);
}

// "calvento-host [--plugin PATH] render IN OUT [OPTION]...", one line for each form the
// operands give ("IN OUT | --in-place IN"), the later ones under the first.
std::string UsageLines(const CommandRow& row)
{
    std::string head = "calvento-host ";
    if ((row.bit & kForPlugin) != 0)
        head += "[--plugin PATH] ";
    head += row.command == Command::StateShow ? "state show" : row.name;
    bool anyOption = false;
    // Options that cover all of kForPlugin, and --help, do not count here, so a command that takes
    // nothing else shows no [OPTION].
    for (size_t i = 0; i < kOptionCount; ++i)
        anyOption = anyOption || ((kOptions[i].commands & kForPlugin) != kForPlugin &&
                                  (kOptions[i].commands & row.bit) != 0 &&
                                  std::string(kOptions[i].name) != "--help");
    std::string text;
    const std::string operands = row.operands;
    size_t start = 0;
    // The test comes last so that empty operands still give one usage line. "IN OUT | --in-place
    // IN" is 22 long: the first form ends at 6, `start` moves to 9, the second form runs to 22,
    // and `start` becomes 25, which ends the loop.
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

// These texts are broken by hand and do not go through Wrapped, so a changed line has to be fitted
// to the width here.
const char* ExitStatusText(Command command)
{
    switch (command)
    {
    case Command::Render:
        return "Exit status: 0 every channel processed; 1 error (unreadable input, unwritable\n"
               "output, no companion answering for --tool or --band, plug-in failure), with no\n"
               "output left behind; 2 usage error; 3 a channel passed its audio through\n"
               "unprocessed after a failure (the message names the status code): then no\n"
               "audio is written and an existing OUT is left as it was, unless\n"
               "--allow-pass-through (--in-place never rewrites IN with its own audio);\n"
               "130 or 143 interrupted (nothing written). With --out-dir: 0 every file\n"
               "processed, 3 some audio passed through (those files are not written, as\n"
               "above), 1 a file could not be read or written (the other files are still\n"
               "rendered).\n";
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

std::string UsageHint(Command command)
{
    // Help is kept from matching and Version has no row, so both get the general hint. So does a
    // line that names no command, whose `command` keeps its default, Help.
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
        // Pads to column 22 with at least two blanks: a head of 12 grows to 22, one of 25 to 27.
        // Unlike in OptionLine, a long head keeps its text on the same line.
        head.resize(std::max<size_t>(head.size() + 2, 22), ' ');
        text += head + kCommands[i].summary + "\n";
    }
    text += "\nOptions for every command:\n";
    for (size_t i = 0; i < kOptionCount; ++i)
    {
        // An option with no command bits is listed here because CommandHelpText skips it for each
        // command.
        if (kOptions[i].commands == ~0u || kOptions[i].commands == 0 ||
            (kOptions[i].commands & kForPlugin) == kForPlugin)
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

std::string CommandHelpText(const CommandRow& row)
{
    std::string text = UsageLines(row) + "\n" + Wrapped(row.description, 0, kWidth);
    bool header = false;
    for (size_t i = 0; i < kOptionCount; ++i)
    {
        const OptionRow& option = kOptions[i];
        // Options with all bits set are left to the overview. One that covers just kForPlugin is
        // shown in both.
        if ((option.commands & row.bit) == 0 || option.commands == ~0u)
            continue;
        // Written at the first option that passes the filter, so a command without options gets no
        // empty heading.
        if (!header)
            text += "\nOptions:\n";
        header = true;
        text += OptionLine(option);
    }
    text += "\nExamples:\n";
    const std::string examples = row.examples;
    size_t start = 0;
    while (start < examples.size())
    {
        // A last example without a line break runs to the end of the text; one with it adds no
        // empty line, as `start` then equals the size.
        size_t end = examples.find('\n', start);
        if (end == std::string::npos)
            end = examples.size();
        text += "  " + examples.substr(start, end - start) + "\n";
        start = end + 1;
    }
    if (row.command == Command::Render)
        text += "\n" + Wrapped(AudioFormatsNote(), 0, kWidth);
    if (row.command != Command::Help)
        text += std::string("\n") + ExitStatusText(row.command);
    return text;
}

std::string VersionText(bool verbose)
{
    const std::string line = std::string("calvento-host ") + CALVENTO_VERSION + "\n";
    return verbose ? line + Wrapped(AudioFormatsNote(), 0, kWidth) : line;
}

} // namespace calvento::host
