#pragma once

// Requests to stop the program from outside: SIGINT and SIGTERM on POSIX, the console's
// control events (Ctrl+C, Ctrl+Break, closing the console, log-off, shut-down) on Windows.
// The handlers only raise a flag; a thread of the program polls it.

namespace calvento::companion
{

// Call once, before any other thread starts. SIGPIPE is ignored as well on POSIX.
void InstallStopSignals();

// [any thread] True once a stop was requested.
bool StopSignalled();

} // namespace calvento::companion
