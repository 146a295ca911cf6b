#include "host/terminal/Interruption.h"

#include "host/output/HostSystem.h"
#include "host/output/TemporaryFiles.h"
#include "platform/folders/Folders.h"
#include "platform/folders/IndexClaim.h"
#include "plugin/protocol/ExchangeNames.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace calvento::host
{
namespace
{

static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

std::atomic<int> gSignal{0};
int gWakePipe[2] = {-1, -1};

// Only async-signal-safe work: one atomic store and one write to the watcher's pipe.
void OnSignal(int number)
{
    const int savedErrno = errno;
    int none = 0;
    gSignal.compare_exchange_strong(none, number);
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gWakePipe[1], &byte, 1);
    errno = savedErrno;
}

// True when this process has the entry `name` of the open folder `folder` open (the plug-in's
// claim holds its lock file open).
bool HeldOpen(int folder, const std::string& name)
{
    struct stat named
    {
    };
    if (fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
    {
        return false;
    }
    const long limit = sysconf(_SC_OPEN_MAX);
    const int count = limit > 0 && limit < 65536 ? static_cast<int>(limit) : 65536;
    for (int fd = 0; fd < count; ++fd)
    {
        struct stat open
        {
        };
        if (fstat(fd, &open) == 0 && open.st_dev == named.st_dev && open.st_ino == named.st_ino)
        {
            return true;
        }
    }
    return false;
}

// The lock files of the exchange-file claims this process holds, removed in the folder opened
// without following a link. The marks of jobs in flight stay: the companion may still write
// those exchange files, and the next renders must pass over them.
void RemoveHeldLockFiles()
{
    std::string profile;
    if (!GetProfileFolder(profile))
    {
        return;
    }
    const std::string path = JoinPath(profile, kCompanionFolderName);
    const int folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
    {
        return;
    }
    for (int index = 0; index < IndexClaim::kMaxIndex; ++index)
    {
        const std::string name = IndexClaim::LockName(kExchangeFileStem, index);
        if (HeldOpen(folder, name))
        {
            unlinkat(folder, name.c_str(), 0);
        }
    }
    close(folder);
}

void Say(const std::string& text)
{
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
}

[[noreturn]] void EndNow()
{
    TemporaryFiles::RemoveAllAndHold();
    RemoveHeldLockFiles();
    Say(std::string("calvento-host: interrupted by ") + InterruptName() +
        ": the render was abandoned; " + kWhatStays + "\n");
    _exit(InterruptExitStatus());
}

bool ReadWake(int milliseconds)
{
    pollfd wait{gWakePipe[0], POLLIN, 0};
    int ready;
    do
    {
        ready = poll(&wait, 1, milliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0)
    {
        return false;
    }
    char byte;
    return read(gWakePipe[0], &byte, 1) == 1;
}

void Watch()
{
    while (!ReadWake(-1))
    {
    }
    // The render unwinds by itself and the program exits; a second request or the end of the
    // grace ends it here instead.
    ReadWake(kInterruptGraceMilliseconds);
    EndNow();
}

bool MakeWakePipe()
{
    if (pipe(gWakePipe) != 0)
    {
        return false;
    }
    for (int fd : gWakePipe)
    {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    // The handler never waits on a full pipe.
    fcntl(gWakePipe[1], F_SETFL, fcntl(gWakePipe[1], F_GETFL) | O_NONBLOCK);
    return true;
}

} // namespace

void WatchInterruptions()
{
    static std::once_flag once;
    std::call_once(once,
                   []
                   {
                       if (!MakeWakePipe())
                       {
                           return;
                       }
                       std::thread(Watch).detach();
                       struct sigaction action
                       {
                       };
                       action.sa_handler = OnSignal;
                       sigemptyset(&action.sa_mask);
                       action.sa_flags = SA_RESTART;
                       sigaction(SIGINT, &action, nullptr);
                       sigaction(SIGTERM, &action, nullptr);
                   });
}

bool InterruptRequested()
{
    return gSignal.load() != 0;
}

int InterruptExitStatus()
{
    const int number = gSignal.load();
    return number != 0 ? 128 + number : 0;
}

void AbandonRender(const std::string& why, int status)
{
    TemporaryFiles::RemoveAllAndHold();
    RemoveHeldLockFiles();
    // Below a progress bar, on a line of its own.
    Say(std::string(StderrIsTerminal() ? "\n" : "") + "calvento-host: " + why + "\n");
    _exit(status);
}

const char* InterruptName()
{
    switch (gSignal.load())
    {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "";
    }
}

} // namespace calvento::host
