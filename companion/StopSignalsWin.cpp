/*
 * Registers a console handler that sets an atomic flag, since Windows calls it on a thread of its
 * own.
 */
#include "companion/StopSignals.h"

#include <atomic>

#include <windows.h>

namespace calvento::companion
{
namespace
{

std::atomic<bool> stopFlag{false};

BOOL WINAPI OnConsoleControl(DWORD)
{
    stopFlag.store(true);
    return TRUE;
}

} // namespace

void InstallStopSignals()
{
    SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

bool StopSignalled()
{
    return stopFlag.load();
}

} // namespace calvento::companion
