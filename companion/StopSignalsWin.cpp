#include "companion/StopSignals.h"

#include <atomic>

#include <windows.h>

namespace calvento::companion
{
namespace
{

std::atomic<bool> stopFlag{false};

BOOL WINAPI onConsoleControl(DWORD)
{
    stopFlag.store(true);
    return TRUE;
}

} // namespace

void installStopSignals()
{
    SetConsoleCtrlHandler(onConsoleControl, TRUE);
}

bool stopSignalled()
{
    return stopFlag.load();
}

} // namespace calvento::companion
