// Exchange file on POSIX descriptors.

#include "companion/ExchangeFile.h"

#include "plugin/protocol/ExchangeNames.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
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

// A descriptor closed when it goes out of scope, unless released.
class Descriptor
{
public:
    // Takes the result of an open call as it is, including -1 for a failure, which isOpen() then
    // reports.
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    // A copy would close the same number twice, and by then it might belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    bool isOpen() const { return mFd >= 0; }
    int get() const { return mFd; }
    // Passes ownership to the caller; the destructor then finds -1 and closes nothing.
    int release()
    {
        const int fd = mFd;
        mFd = -1;
        return fd;
    }

private:
    int mFd;
};

} // namespace

ExchangeFile::~ExchangeFile()
{
    close();
}

OpenResult ExchangeFile::open(const std::string& profileFolder, const std::string& fileName)
{
    // Drops any file opened earlier, so every failure below leaves the object closed.
    close();
    const Descriptor profile(
        ::open(profileFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!profile.isOpen())
        return OpenResult::FolderNotReal;
    // Opened relative to the profile's descriptor, so renaming or replacing the profile's path
    // after the first open does not change where this looks.
    const Descriptor folder(::openat(profile.get(), kCompanionFolderName,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat folderInfo
    {
    };
    if (!folder.isOpen() || ::fstat(folder.get(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode))
        return OpenResult::FolderNotReal;

    // O_NOFOLLOW and O_NONBLOCK: a link is not followed and a FIFO is not waited on; the
    // checks below then see what was really opened.
    Descriptor file(::openat(folder.get(), fileName.c_str(),
                             O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file.isOpen())
    {
        // errno still belongs to the openat above; a call placed in between could overwrite it.
        switch (errno)
        {
        case ENOENT:
            return OpenResult::Missing;
        // ELOOP is how O_NOFOLLOW reports a link as the last component, and EISDIR is a folder
        // opened for writing.
        case ELOOP:
        case EISDIR:
        case ENXIO:
        case ENODEV:
        case ENOTDIR:
            return OpenResult::NotRegular;
        default:
            return OpenResult::Failed;
        }
    }
    struct stat opened
    {
    };
    if (::fstat(file.get(), &opened) != 0)
        return OpenResult::Failed;
    if (!S_ISREG(opened.st_mode))
        return OpenResult::NotRegular;
    if (opened.st_nlink != 1)
        return OpenResult::Linked;
    // Compared with the effective user, the identity under which the process accesses files.
    if (opened.st_uid != ::geteuid())
        return OpenResult::NotOwned;
    // Still the folder's entry of that name, on the folder's file system.
    struct stat named
    {
    };
    // Device and inode together identify a file, so equal pairs mean the name still leads to what
    // was opened. A link now at that name is examined itself, not its target. A failed lookup, for
    // example after the file was removed, counts as moved too.
    if (::fstatat(folder.get(), fileName.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        named.st_dev != opened.st_dev || named.st_ino != opened.st_ino ||
        opened.st_dev != folderInfo.st_dev)
        return OpenResult::Moved;

    // O_NONBLOCK was only needed to keep the open from waiting; a regular file is read and written
    // without it.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    // Handed over only after every check has passed; on the earlier returns the local descriptor
    // closes the file.
    mHandle = file.release();
    return OpenResult::Opened;
}

// Returns 0 for a closed file or a failed query as well as for an empty file, so 0 alone does not
// prove that the file is empty.
std::uint64_t ExchangeFile::size() const
{
    struct stat info
    {
    };
    if (!isOpen() || ::fstat(descriptor(mHandle), &info) != 0 || info.st_size < 0)
        return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

// Loops because one call may deliver less than asked and is limited to 1 GiB: 2.5 GiB takes at
// least three calls. On false the buffer may be partly filled.
bool ExchangeFile::readAt(std::uint64_t offset, void* data, std::size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (isOpen() && length > 0)
    {
        const std::size_t piece = length < kPiece ? length : kPiece;
        const ssize_t got = ::pread(descriptor(mHandle), bytes, piece, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the end of the file came before `length` bytes were read.
        if (got <= 0)
            return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        length -= static_cast<std::size_t>(got);
    }
    // A zero length succeeds on an open file; a closed one fails whatever the length.
    return isOpen();
}

// Works like readAt(), with an explicit offset and no shared file position. Pieces written before
// a failure stay in the file.
bool ExchangeFile::writeAt(std::uint64_t offset, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (isOpen() && length > 0)
    {
        const std::size_t piece = length < kPiece ? length : kPiece;
        const ssize_t put = ::pwrite(descriptor(mHandle), bytes, piece, static_cast<off_t>(offset));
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
    // A size beyond the current end lengthens the file with zero bytes.
    return isOpen() && ::ftruncate(descriptor(mHandle), static_cast<off_t>(size)) == 0;
}

void ExchangeFile::close()
{
    if (isOpen())
        ::close(descriptor(mHandle));
    // Forgotten whatever ::close returned, so a repeated close() or the destructor does not close
    // a number that has since been reused.
    mHandle = kClosed;
}

bool ExchangeFile::touch()
{
    // A null time argument sets both the access and the modification time to the current time.
    return isOpen() && ::futimens(descriptor(mHandle), nullptr) == 0;
}

ClientClaim ClientClaimOf(const std::string& profileFolder, const std::string& fileName)
{
    const std::string extension = kExchangeFileExtension;
    // The extension is removed by length alone, so a name must be longer than it to leave a stem.
    if (fileName.size() <= extension.size())
        return ClientClaim::Unknown;
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    const Descriptor profile(
        ::open(profileFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
    if (!profile.isOpen())
        return ClientClaim::Unknown;
    const Descriptor folder(::openat(profile.get(), kCompanionFolderName,
                                     O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    struct stat info
    {
    };
    // The mark is looked up first: without it the answer is Unknown, whatever the state of the
    // lock file. A lookup that fails for another reason is treated the same way.
    if (!folder.isOpen() ||
        ::fstatat(folder.get(), (stem + ".pending").c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return ClientClaim::Unknown;
    const Descriptor lock(::openat(folder.get(), (stem + ".lock").c_str(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    // Only a lock file that does not exist shows that the client is gone; another error, such as
    // missing permission, proves nothing.
    if (!lock.isOpen())
        return errno == ENOENT ? ClientClaim::Gone : ClientClaim::Unknown;
    // A shared lock is refused while the plug-in holds its exclusive one.
    if (::flock(lock.get(), LOCK_SH | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? ClientClaim::Held : ClientClaim::Unknown;
    ::flock(lock.get(), LOCK_UN);
    // The mark is there and the shared lock was granted, so nobody held the file exclusively at
    // that moment.
    return ClientClaim::Gone;
}

} // namespace calvento::companion
