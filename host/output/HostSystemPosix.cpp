#include "host/output/HostSystem.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvento::host
{

bool StderrIsTerminal()
{
    return isatty(STDERR_FILENO) == 1;
}

namespace
{

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool SyncPath(const std::string& path, int flags)
{
    const int fd = open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
    {
        return false;
    }
    int result;
    do
    {
        result = fsync(fd);
    } while (result != 0 && errno == EINTR);
    const int saved = errno;
    close(fd);
    errno = saved;
    return result == 0;
}

} // namespace

bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error, bool durable)
{
    if (durable && !SyncPath(from, O_RDONLY))
    {
        error = "cannot write " + to + ": flushing it to the disk failed: " + std::strerror(errno);
        return false;
    }
    if (std::rename(from.c_str(), to.c_str()) != 0)
    {
        error = "cannot write " + to + ": " + std::strerror(errno);
        return false;
    }
    if (durable && !SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY))
    {
        error =
            "wrote " + to + ", but flushing its folder to the disk failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

std::string FileIdentity(const std::string& path)
{
    struct stat info
    {
    };
    if (stat(path.c_str(), &info) == 0)
    {
        return "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (errno == ENOENT && stat(FolderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode))
    {
        return "in " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "/" + name;
    }
    return "path " + path;
}

OutputTarget InspectOutputPath(const std::string& path)
{
    struct stat info
    {
    };
    if (lstat(path.c_str(), &info) != 0)
    {
        return errno == ENOENT ? OutputTarget::Missing : OutputTarget::NotAFile;
    }
    if (S_ISREG(info.st_mode))
    {
        return OutputTarget::RegularFile;
    }
    if (S_ISLNK(info.st_mode))
    {
        return OutputTarget::Link;
    }
    return S_ISDIR(info.st_mode) ? OutputTarget::Folder : OutputTarget::NotAFile;
}

void SetStdoutBinary() {}

} // namespace calvento::host
