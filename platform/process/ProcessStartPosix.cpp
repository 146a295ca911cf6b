/*
 * Finds the running program's folder through /proc/self/exe and, independently, runs another
 * program to its end. A start first fixes the program path against the caller's folder, then
 * splits the command line into argv and spawns the child with the caller's environment. The two
 * functions share no state.
 */
#include "platform/process/ProcessStart.h"
#include "platform/process/WindowsCommandLine.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace calvento::process
{

std::string OwnProgramFolder()
{
    std::vector<char> path(256);
    while (true)
    {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0)
            return {};
        // readlink cuts a long path silently, so a full buffer may hold only part. A 300-byte path
        // fills 256 bytes and is read again with 512.
        if (static_cast<std::size_t>(length) < path.size())
        {
            std::string file(path.data(), static_cast<std::size_t>(length));
            const std::size_t slash = file.rfind('/');
            if (slash == std::string::npos)
                return {};
            return file.substr(0, slash + 1);
        }
        if (path.size() >= 65536)
            return {};
        path.resize(path.size() * 2);
    }
}

bool StartAndWait(const std::string& program, std::string& commandLine,
                  const std::string& workingFolder)
{
    // posix_spawn changes folder before it looks for the program; Windows resolves a relative
    // program against the caller's folder, so do the same here.
    std::string programPath = program;
    if (!programPath.empty() && programPath[0] != '/' && !workingFolder.empty())
    {
        std::vector<char> here(4096);
        if (getcwd(here.data(), here.size()) == nullptr)
            return false;
        programPath = std::string(here.data()) + "/" + programPath;
    }

    std::vector<std::string> arguments = SplitWindowsCommandLine(commandLine);
    std::vector<char*> argv;
    // argv points into these strings, so `arguments` must stay unchanged until the spawn.
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (!workingFolder.empty() &&
        posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) != 0)
    {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }

    pid_t child = 0;
    const int started =
        posix_spawn(&child, programPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself; no child needs waiting for then.
    if (started != 0)
        return false;

    int status = 0;
    // A signal can interrupt the wait, which then resumes. The exit status is collected but not
    // judged.
    while (waitpid(child, &status, 0) == -1 && errno == EINTR)
    {
    }
    return true;
}

} // namespace calvento::process
