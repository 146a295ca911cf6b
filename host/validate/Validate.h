#pragma once

// `calvento-host validate`: the plug-in checked as a strict workstation would use it. Runs the
// named checks in order, one line each as it goes (name, pass or FAIL, time, the first
// failure's reason), a summary, and the JSON report with every check, its figures and its
// failures. [host UI thread]

#include "host/cli/CommandLine.h"

#include <string>

namespace calvento::host
{

// kExitOk when every check passed, kExitError when one failed, kExitUsage (with `message`)
// for an unknown check name.
int RunValidate(const CommandLine& line, std::string& message);

// Called at the very start of a validate run, before any thread: sets the process up so that
// its heap figures are steady (it may start the program again with the same arguments).
void PrepareValidate(char** argv);

} // namespace calvento::host
