#include "platform/files/Files.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace calvento::files
{
namespace
{

// The folder and the name of `path`; false when there is no name after the last '/'.
bool SplitPath(const std::string& path, std::string& folder, std::string& name)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
    {
        folder = ".";
        name = path;
    }
    else
    {
        name = path.substr(slash + 1);
        // Without trailing slashes: "link/" would resolve the link despite O_NOFOLLOW.
        std::size_t end = slash;
        while (end > 0 && path[end - 1] == '/')
            --end;
        folder = end == 0 ? "/" : path.substr(0, end);
    }
    return !name.empty() && name != "." && name != "..";
}

bool Acceptable(const struct stat& info)
{
    return (S_ISREG(info.st_mode) && info.st_nlink == 1) || S_ISCHR(info.st_mode);
}

int OpenInFolder(int folder, const std::string& name, Access access)
{
    // O_NONBLOCK: a FIFO planted at the path must not block the open; it is refused below.
    const int flags = (access == Access::CreateForWriting ? O_WRONLY | O_CREAT : O_RDONLY) |
                      O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = -1;
    do
        fd = openat(folder, name.c_str(), flags, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat info
    {
    };
    const int blocking = fcntl(fd, F_GETFL);
    // An empty file (the usual case: one just created) is not truncated: on ext4 a truncation
    // to zero marks the file to be written out to the disk when it is closed (the file system's
    // guard for programs that replace a file's contents without fsync), which for the exchange
    // file costs the render milliseconds of system time at the close and the removal.
    const bool usable = fstat(fd, &info) == 0 && Acceptable(info) && blocking != -1 &&
                        fcntl(fd, F_SETFL, blocking & ~O_NONBLOCK) == 0 &&
                        (access != Access::CreateForWriting || !S_ISREG(info.st_mode) ||
                         info.st_size == 0 || ftruncate(fd, 0) == 0);
    if (!usable)
    {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

std::int64_t File::Read(void* bytes, std::size_t size)
{
    if (!IsOpen())
        return -1;
    ssize_t count = 0;
    do
        count = read(static_cast<int>(mHandle), bytes, size);
    while (count < 0 && errno == EINTR);
    return count;
}

bool File::Write(const void* bytes, std::size_t size)
{
    if (!IsOpen())
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0)
    {
        const ssize_t count = write(static_cast<int>(mHandle), at, size);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        at += count;
        size -= static_cast<std::size_t>(count);
    }
    return true;
}

bool File::Write(const void* first, std::size_t firstSize, const void* second,
                 std::size_t secondSize)
{
    if (!IsOpen())
        return false;
    iovec pieces[2] = {{const_cast<void*>(first), firstSize},
                       {const_cast<void*>(second), secondSize}};
    iovec* at = pieces;
    int left = 2;
    while (left > 0)
    {
        if (at->iov_len == 0)
        {
            ++at;
            --left;
            continue;
        }
        const ssize_t count = writev(static_cast<int>(mHandle), at, left);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        // A write cut short goes on where it stopped.
        auto written = static_cast<std::size_t>(count);
        while (left > 0 && written >= at->iov_len)
        {
            written -= at->iov_len;
            ++at;
            --left;
        }
        if (left > 0)
        {
            at->iov_base = static_cast<char*>(at->iov_base) + written;
            at->iov_len -= written;
        }
    }
    return true;
}

std::int64_t File::Seek(std::int64_t offset, Whence whence)
{
    if (!IsOpen())
        return -1;
    const int origin = whence == Whence::Begin     ? SEEK_SET
                       : whence == Whence::Current ? SEEK_CUR
                                                   : SEEK_END;
    return lseek(static_cast<int>(mHandle), static_cast<off_t>(offset), origin);
}

bool File::Close()
{
    if (!IsOpen())
        return false;
    const int fd = static_cast<int>(mHandle);
    mHandle = kNoHandle;
    // After EINTR the descriptor is gone already on Linux; it is not closed a second time.
    return close(fd) == 0 || errno == EINTR;
}

bool File::OpenNoFollow(const std::string& path, Access access, File& file)
{
    file.Close();
    std::string folderPath, name;
    if (!SplitPath(path, folderPath, name))
        return false;
    Folder folder;
    return Folder::Open(folderPath, folder) && folder.OpenFile(name, access, file);
}

bool Folder::Open(const std::string& path, Folder& folder)
{
    folder.Close();
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    if (fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode))
    {
        close(fd);
        return false;
    }
    folder.mHandle = fd;
    folder.mPath = path;
    return true;
}

void Folder::Close()
{
    if (IsOpen())
        close(static_cast<int>(mHandle));
    mHandle = kNoHandle;
    mPath.clear();
}

bool Folder::OpenFile(const std::string& name, Access access, File& file) const
{
    file.Close();
    if (!IsOpen() || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos)
        return false;
    const int fd = OpenInFolder(static_cast<int>(mHandle), name, access);
    if (fd < 0)
        return false;
    file.mHandle = fd;
    return true;
}

bool Folder::Remove(const std::string& name) const
{
    if (!IsOpen() || name.empty() || name.find('/') != std::string::npos)
        return false;
    return unlinkat(static_cast<int>(mHandle), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool Folder::ModifiedTime(const std::string& name, std::int64_t& nanoseconds) const
{
    struct stat info
    {
    };
    if (!IsOpen() || name.empty() ||
        fstatat(static_cast<int>(mHandle), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                  static_cast<std::int64_t>(info.st_mtim.tv_nsec);
    return true;
}

std::int64_t FileClockNow()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 +
           static_cast<std::int64_t>(now.tv_nsec);
}

bool IsRealFolder(const std::string& folder)
{
    struct stat info
    {
    };
    return !folder.empty() && lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace calvento::files
