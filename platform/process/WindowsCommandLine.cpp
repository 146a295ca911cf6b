/*
 * Splits a command line in one left-to-right pass, with the index i carried from the program name
 * to the later arguments. The name follows a simpler quoting rule than the rest and is stored even
 * when empty, so the result has at least one element.
 */
#include "platform/process/WindowsCommandLine.h"

namespace calvento::process
{
namespace
{

bool IsSeparator(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine)
{
    std::vector<std::string> arguments;
    const std::size_t end = commandLine.size();
    std::size_t i = 0;

    std::string name;
    bool quoted = false;
    for (; i < end && (quoted || !IsSeparator(commandLine[i])); ++i)
    {
        if (commandLine[i] == '"')
            quoted = !quoted;
        else
            name += commandLine[i];
    }
    arguments.push_back(name);

    while (true)
    {
        while (i < end && IsSeparator(commandLine[i]))
            ++i;
        // Tested after the blanks are skipped, so trailing blanks add no empty argument; a quoted
        // empty pair still adds one.
        if (i == end)
            break;

        std::string argument;
        quoted = false;
        // Each pass takes a run of backslashes and what follows it. An unclosed quote extends the
        // argument to the end of the line.
        while (i < end && (quoted || !IsSeparator(commandLine[i])))
        {
            std::size_t backslashes = 0;
            while (i < end && commandLine[i] == '\\')
            {
                ++backslashes;
                ++i;
            }
            if (i < end && commandLine[i] == '"')
            {
                // Three backslashes and a quote give 3 / 2 = 1 backslash, and the odd one makes
                // the quote literal.
                argument.append(backslashes / 2, '\\');
                if (backslashes % 2 == 1)
                    argument += '"';
                else if (quoted && i + 1 < end && commandLine[i + 1] == '"')
                {
                    argument += '"';
                    // Steps over the first quote of the pair; the shared step below takes the
                    // second, and quoting stays on.
                    ++i;
                }
                else
                    quoted = !quoted;
                ++i;
            }
            else
            {
                argument.append(backslashes, '\\');
                // The backslash run may have stopped at the end or at an unquoted separator, which
                // must be left for the loop condition to end the argument.
                if (i < end && (quoted || !IsSeparator(commandLine[i])))
                {
                    argument += commandLine[i];
                    ++i;
                }
            }
        }
        arguments.push_back(argument);
    }
    return arguments;
}

} // namespace calvento::process
