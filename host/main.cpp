// calvento-host: loads the Calvento plug-in through its entry points and drives it as a
// workstation's offline processing does. See the usage text (calvento-host --help).

#include "host/cli/CommandLine.h"
#include "host/output/HostSystem.h"
#include "host/validate/Validate.h"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace calvento::host;
    SetStdoutBinary();
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCommandLine parsed = ParseCommandLine(args);
    if (!parsed.ok)
    {
        // One line: what is wrong and where the help is.
        std::fprintf(stderr, "calvento-host: %s; %s\n", parsed.error.c_str(),
                     UsageHint(parsed.line.command).c_str());
        return kExitUsage;
    }
    if (parsed.line.command == Command::Version)
    {
        std::fputs(VersionText(parsed.line.verbose).c_str(), stdout);
        return kExitOk;
    }
    if (parsed.line.command == Command::Validate)
        PrepareValidate(argv);
    std::string message;
    const int status = FindCommand(parsed.line.command)->run(parsed.line, message);
    if (!message.empty())
    {
        // One prefixed line per line of the message; a usage error ends with the hint.
        if (status == kExitUsage)
            message += "; " + UsageHint(parsed.line.command);
        size_t start = 0;
        while (start < message.size())
        {
            size_t end = message.find('\n', start);
            if (end == std::string::npos)
                end = message.size();
            std::fprintf(stderr, "calvento-host: %.*s\n", static_cast<int>(end - start),
                         message.c_str() + start);
            start = end + 1;
        }
    }
    return status;
}
