/*
 * Answers the host's platform questions through POSIX calls and Linux's /proc, reporting a failure
 * as false with an error text or as an empty string.
 */
#include "host/HostSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace calvento::host
{

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void SetStdoutBinary() {}

std::string ProgramPath()
{
    char path[PATH_MAX + 1];
    // readlink writes no terminating zero, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
    {
        return std::string();
    }
    return std::string(path, static_cast<size_t>(length));
}

} // namespace calvento::host
