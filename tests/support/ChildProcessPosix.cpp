/*
 * Starts, polls and ends the child with posix_spawn, waitpid and signals. launch leaves the
 * process id in mPid and the read end of the pipe in mPipe, or -1 there when output goes to files;
 * readSome takes text from that end and closes it when the output is over. reap or kill collects
 * the ended child, after which the system may give its id to another process, so mRunning is
 * checked before mPid is used.
 */
#include "tests/support/ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace calvento::test
{
namespace
{

// The caller's environment with `environment` added or replacing variables of the same name.
std::vector<std::string> mergedEnvironment(const Environment& environment)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        bool replaced = false;
        // The "=" is part of the comparison, so a new HOME replaces "HOME=/root" but leaves
        // "HOMEPAGE=x" alone.
        for (const auto& variable : environment)
            replaced =
                replaced || text.compare(0, variable.first.size() + 1, variable.first + "=") == 0;
        if (!replaced)
            variables.push_back(text);
    }
    for (const auto& [name, value] : environment)
        variables.push_back(name + "=" + value);
    return variables;
}

// Pointers into `texts` ending with a null, as exec wants them.
std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    // The pointers hold only while `texts` is neither changed nor destroyed, so launch keeps both
    // of its vectors until posix_spawn has returned.
    std::vector<char*> pointers;
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// An exit status of 3 gives 3; a child ended by SIGKILL, signal 9, gives 137.
int exitCodeOf(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

bool ChildProcess::launch(const std::string& program, const std::vector<std::string>& arguments,
                          const Environment& environment, const std::optional<OutputFiles>& files)
{
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(all);
    std::vector<std::string> variables = mergedEnvironment(environment);
    std::vector<char*> envp = pointersTo(variables);

    int ends[2] = {-1, -1};
    if (!files && ::pipe2(ends, O_CLOEXEC) != 0)
    {
        mError = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (files)
    {
        const int flags = O_WRONLY | O_CREAT | O_TRUNC;
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, files->out.c_str(), flags, 0644);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, files->err.c_str(), flags, 0644);
    }
    else
    {
        // Copies made by dup2 do not carry O_CLOEXEC, so these two stay open in the program while
        // the original ends close when it starts.
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDERR_FILENO);
    }
    pid_t pid = -1;
    const int result =
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // While the caller held this write end open, the pipe would not report its end after the child
    // exits.
    if (ends[1] >= 0)
        ::close(ends[1]);
    // posix_spawn returns the error number itself, so errno is not consulted here.
    if (result != 0)
    {
        if (ends[0] >= 0)
            ::close(ends[0]);
        mError = "cannot start " + program + ": " + std::strerror(result);
        return false;
    }
    mPid = pid;
    mPipe = ends[0];
    return true;
}

bool ChildProcess::reap()
{
    int status = 0;
    if (::waitpid(mPid, &status, WNOHANG) != mPid)
        return false;
    mExitCode = exitCodeOf(status);
    mRunning = false;
    return true;
}

bool ChildProcess::readSome(int milliseconds)
{
    if (mPipe < 0)
        return false;
    pollfd wanted{mPipe, POLLIN, 0};
    const int ready = ::poll(&wanted, 1, milliseconds);
    // A timeout or an interrupted poll is not the end of the pipe: true tells the caller it may
    // try again.
    if (ready <= 0)
        return ready == 0 || errno == EINTR;
    char buffer[4096];
    const ssize_t got = ::read(mPipe, buffer, sizeof buffer);
    if (got <= 0)
    {
        closePipe();
        return false;
    }
    mOutput.append(buffer, static_cast<std::size_t>(got));
    return true;
}

void ChildProcess::closePipe()
{
    if (mPipe >= 0)
        ::close(mPipe);
    mPipe = -1;
}

bool ChildProcess::requestStop()
{
    if (mRunning)
        ::kill(mPid, SIGTERM);
    return true;
}

bool ChildProcess::interrupt()
{
    if (mRunning)
        ::kill(mPid, SIGINT);
    return true;
}

void ChildProcess::kill()
{
    if (!mRunning)
        return;
    ::kill(mPid, SIGKILL);
    int status = 0;
    // Waiting again after an interrupting signal makes sure the ended child is collected. Its
    // status is dropped, so mExitCode keeps the -1 from start.
    while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR)
    {
    }
    mRunning = false;
}

} // namespace calvento::test
