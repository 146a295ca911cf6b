/*
 * Provides the host's file, process and terminal services on POSIX systems through direct system
 * calls. An output can be written to an unnamed file that is later given a name, or to a temporary
 * file that takes over the old file's access and is then renamed onto it. Files are recognised by
 * device and inode rather than by spelling. Failures come back as a result value, and the
 * functions that take an `error` text fill it from errno, so errno has to survive any cleanup
 * before it is read.
 */
#include "host/output/HostSystem.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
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
    // For "/a" the part before the slash would be empty, so the root is named outright; "out/a"
    // gives "out".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Flushes a file or a folder through a descriptor of its own; `flags` says how to open it. An
// fsync interrupted by a signal is tried again.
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
    // close() may change errno, and the callers build their message from the fsync failure.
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
    // The rename is a change to the folder, so the folder needs its own flush. `to` already has
    // the new content here, which is why the message begins with "wrote".
    if (durable && !SyncPath(FolderOf(to), O_RDONLY | O_DIRECTORY))
    {
        error =
            "wrote " + to + ", but flushing its folder to the disk failed: " + std::strerror(errno);
        return false;
    }
    return true;
}

// The prefixes "file", "in" and "path" keep the three forms from being mistaken for each other.
// For a missing "out/a" in a folder with device 5 and inode 12 the answer is "in 5:12/a", and
// "./out/a" gives the same.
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

FileFacts InspectFile(const std::string& path)
{
    FileFacts facts;
    struct stat info
    {
    };
    // Any failure of stat, not just a missing file, leaves `exists` false and the other facts at
    // their defaults.
    if (stat(path.c_str(), &info) != 0)
    {
        return facts;
    }
    facts.exists = true;
    facts.identity = "file " + std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    facts.size = static_cast<unsigned long long>(info.st_size);
    // Seconds and nanoseconds are joined into one count: 2 s and 5 ns give 2000000005.
    facts.modified = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL +
                     static_cast<long long>(info.st_mtim.tv_nsec);
    facts.links = static_cast<unsigned long>(info.st_nlink);
    return facts;
}

void KeepFileAccess(const std::string& original, const std::string& replacement)
{
    struct stat info
    {
    };
    if (stat(original.c_str(), &info) != 0)
    {
        return;
    }
    // Owner and group first: a change of owner may clear the set-user and set-group bits,
    // which the mode then puts back. Either may be refused to a user who is not the owner.
    mode_t mode = info.st_mode & 07777;
    // The second call passes -1 to leave the owner alone and tries the group by itself, so the
    // group bits are lost only when both calls are refused. Mode 02664 then becomes 0604.
    if (chown(replacement.c_str(), info.st_uid, info.st_gid) != 0 &&
        chown(replacement.c_str(), static_cast<uid_t>(-1), info.st_gid) != 0)
    {
        // The group could not be kept: the running user's group gets nothing the original's
        // group had, and nobody gets more than before.
        mode &= ~static_cast<mode_t>(S_IRWXG | S_ISGID);
    }
    chmod(replacement.c_str(), mode);
}

OutputTarget InspectOutputPath(const std::string& path)
{
    struct stat info
    {
    };
    // A failure for any other reason, such as a folder that may not be searched, answers NotAFile,
    // so that a path which could not be looked at does not pass for a free one.
    if (lstat(path.c_str(), &info) != 0)
    {
        // A path through a file (ENOTDIR) holds nothing: its folder's check says why.
        return errno == ENOENT || errno == ENOTDIR ? OutputTarget::Missing : OutputTarget::NotAFile;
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

int OpenUnnamedFile(const std::string& folder, std::string& path)
{
#ifdef O_TMPFILE
    // O_EXCL is left out on purpose of the later step: with it, linkat could not give the file a
    // name.
    const int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd < 0)
    {
        return -1;
    }
    // Writers open the file again by this name; without /proc there is none.
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    // The name leads through this process's own descriptor table, so it works only while the
    // handle stays open.
    if (access(name.c_str(), W_OK) != 0)
    {
        close(fd);
        return -1;
    }
    path = name;
    return fd;
#else
    (void)folder;
    (void)path;
    return -1;
#endif
}

bool NameUnnamedFile(int handle, const std::string& path, std::string& error)
{
    const std::string name = "/proc/self/fd/" + std::to_string(handle);
    // The /proc entry is a symbolic link, and AT_SYMLINK_FOLLOW makes linkat name the file behind
    // it. An existing `path` is not replaced but makes the call fail. The handle stays open either
    // way, for the caller to close.
    if (linkat(AT_FDCWD, name.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
    {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

void CloseUnnamedFile(int handle)
{
    // Accepts the -1 of a failed OpenUnnamedFile and does nothing with it.
    if (handle >= 0)
    {
        close(handle);
    }
}

bool ProcessRuns(unsigned long id)
{
    // Signal 0 only checks and delivers nothing. A refusal such as EPERM means that the process
    // exists, so only ESRCH counts as gone.
    return kill(static_cast<pid_t>(id), 0) == 0 || errno != ESRCH;
}

unsigned long ThisProcess()
{
    return static_cast<unsigned long>(getpid());
}

std::string MachineTag()
{
    char name[256] = {};
    // One byte less than the zeroed buffer is offered, so a name cut short still ends in a null.
    gethostname(name, sizeof name - 1);
    uint32_t hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c)
    {
        // This is the 32-bit FNV-1a step, wrapping on overflow; the cast keeps bytes above 127
        // from being sign-extended.
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

void SetStdoutBinary() {}

} // namespace calvento::host
