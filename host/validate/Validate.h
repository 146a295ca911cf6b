#pragma once

// `calvento-host validate`: the plug-in checked as a strict workstation would use it. Runs the
// named checks in order, one line each as it goes (name, pass or FAIL, time, the first
// failure's reason), a summary, and the JSON report with every check, its figures and its
// failures. [host UI thread]

#include "host/output/ExitStatus.h"

#include <string>
#include <vector>

namespace calvento::host
{

struct ValidateOptions
{
    std::string reportFile; // the JSON report with every check; empty: none
    int strictness = 5;     // cycles, random states and events scale with it
    bool seedGiven = false;
    unsigned long long seed = 0;
    std::vector<std::string> onlyChecks; // in the order given; empty: every check
};

constexpr int kMinStrictness = 1;
constexpr int kMaxStrictness = 10;

// kExitOk when every check passed, kExitError when one failed, kExitUsage (with `message`)
// for an unknown check name.
// `pluginPath` empty: the bundle beside the program.
int RunValidate(const std::string& pluginPath, const ValidateOptions& options,
                std::string& message);

// Called at the very start of a validate run, before any thread: sets the process up so that
// its heap figures are steady (it may start the program again with the same arguments).
void PrepareValidate(char** argv);

} // namespace calvento::host
