/*
 * Runs a program to its end with its output going to two files, then reads both back.
 */
#include "ChildProcess.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace calvento::test
{

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

RunResult RunProgram(const std::vector<std::string>& args, const Environment& environment,
                     const std::string& folder)
{
    // Shared by all calls and atomic, so runs in one folder get different file names: run1.out,
    // then run2.out.
    static std::atomic<int> counter{0};
    const std::string stem = folder + "/run" + std::to_string(++counter);
    RunResult result;
    std::string error;
    auto child = ChildProcess::Start(args, environment, stem + ".out", stem + ".err", error);
    if (child == nullptr)
    {
        // The exit code stays -1 here.
        result.err = error;
        return result;
    }
    result.exitCode = child->wait();
    result.out = ReadTextFile(stem + ".out");
    result.err = ReadTextFile(stem + ".err");
    return result;
}

} // namespace calvento::test
