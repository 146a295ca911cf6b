#pragma once

// A program started by a test. Its standard output and error go either into one pipe that
// the test reads (waitForLine, output) or each into its own file. POSIX: posix_spawn;
// Windows: CreateProcessA, where a program or output file path starting with '/' is taken as
// a Unix path under Wine (drive Z:). A child still running is killed when the object is
// destroyed.

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace calvento::test
{

// Variables added to (or replacing those of) the caller's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Files for the child's standard output and error, created or emptied at start.
struct OutputFiles
{
    std::string out;
    std::string err;
};

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts `program` with `arguments` (a child started before is killed first). Output goes
    // to the pipe, or to `files` when given. False, with the reason in error(), when the
    // program cannot be started.
    bool start(const std::string& program, const std::vector<std::string>& arguments,
               const Environment& environment = {},
               const std::optional<OutputFiles>& files = std::nullopt);
    const std::string& error() const { return mError; }

    // Reads the pipe until a line holding `text` is complete; that line (without its line
    // end), or an empty text when the output ended or `limit` passed first.
    std::string waitForLine(const std::string& text, std::chrono::milliseconds limit);
    // Everything read from the pipe so far.
    const std::string& output() const { return mOutput; }

    // Waits for the end, reading the rest of the pipe; the exit code (128 + the signal number
    // for a child ended by a signal), or -1 when the child still runs after `limit`.
    int wait(std::chrono::milliseconds limit = std::chrono::milliseconds::max());
    // True while the child runs.
    bool running();
#ifndef _WIN32
    // The child's process id, -1 before a start.
    int pid() const
    {
        return mPid;
    }
#endif
    // Asks the child to stop as a user would (SIGTERM) without waiting. False where there is
    // no such request (Windows), and nothing is done.
    bool requestStop();
    // Sends SIGINT, as Ctrl+C in a terminal does, without waiting. False where there is no
    // such signal to send (Windows), and nothing is done.
    bool interrupt();
    // Asks the child to stop and waits up to `limit`; kills it when it is still running then
    // or when it cannot be asked.
    void stop(std::chrono::milliseconds limit = std::chrono::seconds(30));
    // Ends the child at once (SIGKILL, TerminateProcess) and waits for it.
    void kill();

private:
    // The platform's part.
    bool launch(const std::string& program, const std::vector<std::string>& arguments,
                const Environment& environment, const std::optional<OutputFiles>& files);
    // True once the child has ended, with mExitCode set; does not block.
    bool reap();
    // Appends what the pipe gives within `milliseconds`; false once it has ended (or there is
    // no pipe).
    bool readSome(int milliseconds);
    void closePipe();

    std::string mOutput;
    std::string mError;
    bool mRunning = false;
    int mExitCode = -1;
#ifdef _WIN32
    void* mProcess = nullptr;
    void* mPipe = nullptr;
#else
    int mPid = -1;
    int mPipe = -1;
#endif
};

struct RunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs `program` to its end with its output in files in `folder` and returns that output;
// when it cannot start, exit code -1 and the reason in `err`.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const Environment& environment, const std::string& folder);

// The whole file, empty when it cannot be read.
std::string ReadTextFile(const std::string& path);

} // namespace calvento::test
