// Exchange file on POSIX descriptors.

#include "companion/ExchangeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvento::companion
{
namespace
{

int descriptor(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// Largest piece per system call.
constexpr std::size_t kPiece = std::size_t{1} << 30;

} // namespace

ExchangeFile::~ExchangeFile()
{
    close();
}

OpenResult ExchangeFile::open(const std::string& path, const std::string& folder)
{
    close();
    struct stat folderInfo
    {
    };
    if (::lstat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return OpenResult::FolderNotReal;

    struct stat named
    {
    };
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT ? OpenResult::Missing : OpenResult::Failed;
    if (!S_ISREG(named.st_mode))
        return OpenResult::NotRegular;

    // O_NOFOLLOW and O_NONBLOCK: a link or a FIFO put in place after the check above is
    // neither followed nor waited on; the check below then sees what was really opened.
    const int opened = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (opened < 0)
        return errno == ELOOP ? OpenResult::NotRegular : OpenResult::Failed;
    struct stat actual
    {
    };
    if (::fstat(opened, &actual) != 0 || !S_ISREG(actual.st_mode) ||
        actual.st_dev != named.st_dev || actual.st_ino != named.st_ino)
    {
        ::close(opened);
        return OpenResult::NotRegular;
    }
    const int flags = ::fcntl(opened, F_GETFL);
    if (flags >= 0)
        ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
    handle_ = opened;
    return OpenResult::Opened;
}

std::uint64_t ExchangeFile::size() const
{
    struct stat info
    {
    };
    if (!isOpen() || ::fstat(descriptor(handle_), &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

bool ExchangeFile::readAt(std::uint64_t offset, void* data, std::size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (isOpen() && length > 0)
    {
        const std::size_t piece = length < kPiece ? length : kPiece;
        const ssize_t got = ::pread(descriptor(handle_), bytes, piece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    return isOpen();
}

bool ExchangeFile::writeAt(std::uint64_t offset, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (isOpen() && length > 0)
    {
        const std::size_t piece = length < kPiece ? length : kPiece;
        const ssize_t put = ::pwrite(descriptor(handle_), bytes, piece, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        offset += static_cast<std::uint64_t>(put);
        length -= static_cast<std::size_t>(put);
    }
    return isOpen();
}

bool ExchangeFile::truncate(std::uint64_t size)
{
    return isOpen() && ::ftruncate(descriptor(handle_), static_cast<off_t>(size)) == 0;
}

void ExchangeFile::close()
{
    if (isOpen())
        ::close(descriptor(handle_));
    handle_ = kClosed;
}

} // namespace calvento::companion
