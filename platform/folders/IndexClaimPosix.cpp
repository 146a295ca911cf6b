#include "platform/folders/IndexClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace calvento
{

namespace
{

// A lock file can be removed by its holder between our open and our lock; we then hold a lock
// on a file that no longer carries the name and try the name again, a few times at most.
constexpr int kAttemptsPerIndex = 4;

} // namespace

bool IndexClaim::TryLock(const std::string& name)
{
    const int folder = static_cast<int>(mFolder.Native());
    for (int attempt = 0; attempt < kAttemptsPerIndex; ++attempt)
    {
        // flock locks belong to the open file description, so two opens in one process
        // exclude each other just as two processes do.
        const int fd =
            openat(folder, name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            close(fd);
            return false;
        }
        struct stat held
        {
        };
        struct stat named
        {
        };
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
        {
            mHandle = fd;
            return true;
        }
        close(fd);
    }
    return false;
}

void IndexClaim::DropLock()
{
    if (mHandle < 0)
        return;
    // Removed while still locked, so that nobody can lock the name that is going away.
    unlinkat(static_cast<int>(mFolder.Native()), mLockName.c_str(), 0);
    close(static_cast<int>(mHandle));
    mHandle = -1;
    mLockName.clear();
}

} // namespace calvento
