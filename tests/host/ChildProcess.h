#pragma once

// Programs started by the end-to-end tests: the offline host, the reference companion.
// Standard output and error go to files; the tests read them afterwards.

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace calvento::test
{

using Environment = std::vector<std::pair<std::string, std::string>>;

class ChildProcess
{
public:
    // Starts `args[0]` (a path) with `args`, the caller's environment plus `environment`,
    // standard output into `outFile` and standard error into `errFile`. Null with a
    // message in `error` when the program cannot be started.
    static std::unique_ptr<ChildProcess> Start(const std::vector<std::string>& args,
                                               const Environment& environment,
                                               const std::string& outFile,
                                               const std::string& errFile, std::string& error);
    // Stops a process still running.
    virtual ~ChildProcess() = default;

    // Waits until the process ends; its exit code (-1 when it died of a signal).
    virtual int wait() = 0;
    // True while the process runs.
    virtual bool running() = 0;
    // Ends the process (SIGTERM on POSIX, TerminateProcess on Windows) and waits for it.
    virtual void stop() = 0;
};

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program to its end in `folder` (for the output files) and collects its output.
RunResult RunProgram(const std::vector<std::string>& args, const Environment& environment,
                     const std::string& folder);

std::string ReadTextFile(const std::string& path);

} // namespace calvento::test
