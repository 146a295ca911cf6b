/*
 * Runs a program with its output and error joined in one pipe and gathers what it prints in a
 * single buffer. Both waiting methods pull output through readSome in slices of 20 ms and check
 * their deadline in between. The process and the pipe end separately: a child may close its output
 * and run on, and output may remain after the child is reaped.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace calvento::test
{

ChildProcess::~ChildProcess()
{
    kill();
    closePipe();
}

bool ChildProcess::start(const std::string& program, const std::vector<std::string>& arguments)
{
    kill();
    closePipe();
    output_.clear();
    exitCode_ = -1;
    int ends[2];
    // Close-on-exec keeps both ends out of other spawned programs; the copies that dup2 makes for
    // the child's output lack the flag and survive.
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;

    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of all, which must not change until the spawn is done.
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write end is closed next, whatever the result: while it is open, read never
    // reports the end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (result != 0)
    {
        ::close(ends[0]);
        return false;
    }
    pid_ = pid;
    pipe_ = ends[0];
    running_ = true;
    return true;
}

bool ChildProcess::readSome(int milliseconds)
{
    if (pipe_ < 0)
        return false;
    pollfd wanted{pipe_, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, milliseconds);
    // True means that the output has not ended, not that something was read: a timeout and an
    // interrupted poll both count.
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    char buffer[4096];
    const ssize_t got = ::read(pipe_, buffer, sizeof buffer);
    if (got <= 0)
    {
        closePipe();
        return false;
    }
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
}

void ChildProcess::closePipe()
{
    if (pipe_ >= 0)
        ::close(pipe_);
    pipe_ = -1;
}

std::string ChildProcess::waitForLine(const std::string& text, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        const std::size_t found = output_.find(text);
        if (found != std::string::npos)
        {
            const std::size_t end = output_.find('\n', found);
            if (end != std::string::npos)
            {
                const std::size_t start = output_.rfind('\n', found);
                const std::size_t from = start == std::string::npos ? 0 : start + 1;
                return output_.substr(from, end - from);
            }
        }
        // Checked after the search, so a line already in the buffer is found even with a limit of
        // zero.
        if (std::chrono::steady_clock::now() >= deadline || !readSome(20))
            return std::string();
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (running_)
    {
        int status = 0;
        const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
        if (ended == pid_)
        {
            running_ = false;
            // A child ended by a signal gives 128 plus its number, as shells do: SIGKILL (9) reads
            // as 137.
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return -1;
        // Reading here keeps the child from blocking on a full pipe; the sleep avoids a busy loop
        // once the output is closed.
        if (!readSome(20))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    for (;;)
    {
        pollfd pending{pipe_, POLLIN, 0};
        if (pipe_ < 0 || ::poll(&pending, 1, 0) <= 0 || !readSome(0))
            break;
    }
    return exitCode_;
}

bool ChildProcess::requestStop()
{
    if (running_)
        ::kill(pid_, SIGTERM);
    return true;
}

void ChildProcess::kill()
{
    // A reaped pid may already belong to another process, so it must not be signalled.
    if (!running_)
        return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    running_ = false;
}

} // namespace calvento::test
