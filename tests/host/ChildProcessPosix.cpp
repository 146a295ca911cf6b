/*
 * Starts a child with posix_spawn and tracks it by process id until its exit status is collected.
 * Start builds the environment and arguments, redirects both outputs and hands the id to a
 * PosixChild. Whichever of wait, running or stop first sees the end stores the exit code, and
 * later calls use that.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace calvento::test
{
namespace
{

// mPid is positive only until the child is reaped. After that the system may reuse the id, so it
// is set to -1 and no signal can reach a stranger.
class PosixChild final : public ChildProcess
{
public:
    explicit PosixChild(pid_t pid) : mPid(pid) {}
    ~PosixChild() override { stop(); }

    int wait() override
    {
        if (mPid > 0)
        {
            int status = 0;
            // A signal arriving in this process can interrupt the wait, which is then simply
            // repeated.
            while (waitpid(mPid, &status, 0) < 0 && errno == EINTR)
            {
            }
            mPid = -1;
            mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return mExit;
    }

    bool running() override
    {
        if (mPid <= 0)
        {
            return false;
        }
        int status = 0;
        // With WNOHANG the call returns 0 while the child still runs. A child found ended is
        // reaped here, so its code is kept for a later wait().
        if (waitpid(mPid, &status, WNOHANG) == mPid)
        {
            mPid = -1;
            mExit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return false;
        }
        return true;
    }

    void stop() override
    {
        if (mPid > 0)
        {
            kill(mPid, SIGTERM);
            wait();
        }
    }

private:
    pid_t mPid;
    int mExit = -1;
};

} // namespace

std::unique_ptr<ChildProcess> ChildProcess::Start(const std::vector<std::string>& args,
                                                  const Environment& environment,
                                                  const std::string& outFile,
                                                  const std::string& errFile, std::string& error)
{
    std::vector<std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry)
    {
        const std::string text = *entry;
        bool replaced = false;
        for (const auto& [name, value] : environment)
        {
            // Comparing with the equals sign included makes PATH replace "PATH=/bin" but not
            // "PATHEXT=x".
            replaced = replaced || text.compare(0, name.size() + 1, name + "=") == 0;
        }
        if (!replaced)
        {
            variables.push_back(text);
        }
    }
    for (const auto& [name, value] : environment)
    {
        variables.push_back(name + "=" + value);
    }
    // Pointers are taken only once the list of strings is complete, since growing it could move
    // them.
    std::vector<char*> envp;
    for (std::string& text : variables)
    {
        envp.push_back(text.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& text : copies)
    {
        argv.push_back(text.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    // Returns the error number itself instead of setting errno, hence strerror(result).
    const int result = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0)
    {
        error = "cannot start " + args[0] + ": " + std::strerror(result);
        return nullptr;
    }
    return std::make_unique<PosixChild>(pid);
}

} // namespace calvento::test
