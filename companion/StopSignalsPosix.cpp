/*
 * Turns SIGINT and SIGTERM into a flag that StopSignalled() reads; the handler does nothing else,
 * as little is allowed inside one.
 */
#include "companion/StopSignals.h"

#include <csignal>

namespace calvento::companion
{
namespace
{

volatile std::sig_atomic_t stopFlag = 0;

extern "C" void OnStopSignal(int)
{
    stopFlag = 1;
}

} // namespace

void InstallStopSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Writing to a closed connection then fails with an error instead of ending the process.
    sigaction(SIGPIPE, &ignore, nullptr);
}

bool StopSignalled()
{
    return stopFlag != 0;
}

} // namespace calvento::companion
