#include "host/terminal/Interruption.h"

#include "host/output/HostSystem.h"
#include "host/output/TemporaryFiles.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

namespace calvento::host
{
namespace
{

constexpr int kStatusInterrupt = 130; // 128 + SIGINT
constexpr int kStatusTerminate = 143; // 128 + SIGTERM

// The first event + 1 (CTRL_C_EVENT is 0); 0 before any.
std::atomic<DWORD> gEventPlusOne{0};

DWORD FirstEvent()
{
    return gEventPlusOne.load() - 1;
}

[[noreturn]] void EndNow()
{
    TemporaryFiles::RemoveAllAndHold();
    const std::string text = std::string("calvento-host: interrupted by ") + InterruptName() +
                             ": the render was abandoned; " + kWhatStays + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
    // The exchange-file lock files go with the process's handles.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(InterruptExitStatus()));
    ExitProcess(static_cast<UINT>(InterruptExitStatus()));
}

// The system calls this on a thread of its own, once per event.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    switch (event)
    {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        break;
    default:
        return FALSE;
    }
    DWORD none = 0;
    if (!gEventPlusOne.compare_exchange_strong(none, event + 1))
    {
        EndNow(); // a second request
    }
    // The render unwinds by itself and the program exits meanwhile; otherwise it ends here.
    // (After CTRL_CLOSE_EVENT the system ends the process itself a few seconds on.)
    Sleep(kInterruptGraceMilliseconds);
    EndNow();
}

} // namespace

void WatchInterruptions()
{
    static std::atomic<bool> installed{false};
    if (!installed.exchange(true))
    {
        SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    }
}

bool InterruptRequested()
{
    return gEventPlusOne.load() != 0;
}

int InterruptExitStatus()
{
    if (!InterruptRequested())
    {
        return 0;
    }
    return FirstEvent() == CTRL_C_EVENT ? kStatusInterrupt : kStatusTerminate;
}

void AbandonRender(const std::string& why, int status)
{
    // Windows removes no file that is still open: the streams of the temporary files are
    // closed first (the process ends here, nothing writes them again).
    _fcloseall();
    TemporaryFiles::RemoveAllAndHold();
    // Below a progress bar, on a line of its own.
    const std::string text =
        std::string(StderrIsTerminal() ? "\n" : "") + "calvento-host: " + why + "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
    // The exchange-file lock files go with the process's handles.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    ExitProcess(static_cast<UINT>(status));
}

const char* InterruptName()
{
    if (!InterruptRequested())
    {
        return "";
    }
    switch (FirstEvent())
    {
    case CTRL_C_EVENT:
        return "CTRL_C_EVENT";
    case CTRL_BREAK_EVENT:
        return "CTRL_BREAK_EVENT";
    case CTRL_CLOSE_EVENT:
        return "CTRL_CLOSE_EVENT";
    default:
        return "a console event";
    }
}

} // namespace calvento::host
