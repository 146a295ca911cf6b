#pragma once

// A program started by a test, with its standard output (and standard error) read through
// a pipe. POSIX: posix_spawn; Windows: CreateProcessA (a path starting with '/' is taken as
// a Unix path under Wine, on drive Z:). The child is killed when the object is destroyed.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace calvento::test
{

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool start(const std::string& program, const std::vector<std::string>& arguments);

    // Reads output until a line holding `text` is complete; that line, or an empty text when
    // the output ended or `limit` passed first.
    std::string waitForLine(const std::string& text, std::chrono::milliseconds limit);
    // Everything read so far.
    const std::string& output() const { return output_; }

    // Waits for the end, reading the rest of the output; the exit code, or -1 when the child
    // is still running after `limit`.
    int wait(std::chrono::milliseconds limit);
    // Asks the child to stop as a user would (SIGTERM). False where there is no such request
    // (Windows), and nothing is done.
    bool requestStop();
    void kill();

private:
    // Appends what is available within `milliseconds`; false once the output has ended.
    bool readSome(int milliseconds);
    void closePipe();

    std::string output_;
    bool running_ = false;
    int exitCode_ = -1;
#ifdef _WIN32
    void* process_ = nullptr;
    void* pipe_ = nullptr;
#else
    int pid_ = -1;
    int pipe_ = -1;
#endif
};

} // namespace calvento::test
