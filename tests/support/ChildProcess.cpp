/*
 * Runs the waiting side of a test's child process, on top of launch, reap, readSome, closePipe and
 * kill, which each platform defines for itself. Text read from the pipe gathers in mOutput, which
 * start empties and waitForLine searches. mRunning says whether the child may still be polled;
 * reap and kill clear it once the child is gone.
 */
#include "tests/support/ChildProcess.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

namespace calvento::test
{
namespace
{

using Clock = std::chrono::steady_clock;

// `limit` from now; the end of time for a limit that reaches past it.
Clock::time_point deadlineAfter(std::chrono::milliseconds limit)
{
    // Adding milliseconds::max(), the default of wait, to now would overflow, so the limit is
    // first compared with the time the clock has left.
    const Clock::time_point now = Clock::now();
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now);
    return limit < left ? now + limit : Clock::time_point::max();
}

} // namespace

ChildProcess::~ChildProcess()
{
    kill();
    closePipe();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments,
                         const Environment& environment, const std::optional<OutputFiles>& files)
{
    kill();
    closePipe();
    mOutput.clear();
    mError.clear();
    mExitCode = -1;
    mRunning = launch(program, arguments, environment, files);
    return mRunning;
}

std::string ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = deadlineAfter(limit);
    for (;;)
    {
        // The search covers everything read since start, so a line returned before is found again.
        // With the output "a\nready 80\r\n" and the text "ready", found is 2, end is 11 and from
        // is 2, which gives "ready 80".
        const std::size_t found = mOutput.find(text);
        const std::size_t end =
            found == std::string::npos ? std::string::npos : mOutput.find('\n', found);
        if (end != std::string::npos)
        {
            const std::size_t start = mOutput.rfind('\n', found);
            const std::size_t from = start == std::string::npos ? 0 : start + 1;
            std::string line = mOutput.substr(from, end - from);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            return line;
        }
        if (Clock::now() >= deadline || !readSome(20))
            return std::string();
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit)
{
    const auto deadline = deadlineAfter(limit);
    while (mRunning && !reap())
    {
        if (Clock::now() >= deadline)
            return -1;
        // Reading while waiting keeps the child from blocking on a full pipe. Without a pipe
        // readSome returns false at once, and the sleep keeps this loop from spinning.
        if (!readSome(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // The rest of the pipe, up to its end or until nothing more is waiting.
    std::size_t before = 0;
    // readSome(0) is also true when nothing is waiting, so an unchanged size has to end the loop.
    do
        before = mOutput.size();
    while (readSome(0) && mOutput.size() != before);
    return mExitCode;
}

bool ChildProcess::running()
{
    return mRunning && !reap();
}

void ChildProcess::stop(std::chrono::milliseconds limit)
{
    if (mRunning && !(requestStop() && wait(limit) != -1))
        kill();
}

RunResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                     const Environment& environment, const std::string& folder)
{
    // Gives run1, run2 and so on, so that runs of one process in the same folder do not overwrite
    // each other's files.
    static std::atomic<int> counter{0};
    const std::string stem = folder + "/run" + std::to_string(++counter);
    const OutputFiles files{stem + ".out", stem + ".err"};
    RunResult result;
    ChildProcess child;
    if (!child.start(program, arguments, environment, files))
    {
        result.err = child.error();
        return result;
    }
    result.exitCode = child.wait();
    result.out = ReadTextFile(files.out);
    result.err = ReadTextFile(files.err);
    return result;
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace calvento::test
