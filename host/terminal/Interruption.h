#pragma once

// Interruption of a render: SIGINT and SIGTERM, and on Windows the console's CTRL_C_EVENT,
// CTRL_BREAK_EVENT and CTRL_CLOSE_EVENT. The handler only records the request. The render
// checks InterruptRequested() between blocks and unwinds: the plug-in's PostRender and the
// release of its objects give up the exchange-file claim, the temporary files are removed, and
// the program exits with InterruptExitStatus().
//
// The plug-in may not come back for a long time (PreRender waits for the companion
// application as long as it works). When the render has not ended kInterruptGraceMilliseconds
// after the request, or at a second request, a watcher ends the process at once with the same
// status: it removes every file on the TemporaryFiles list and the exchange-file lock files
// this process holds (on Windows the system removes those with the process).

#include <string>

namespace calvento::host
{

constexpr int kInterruptGraceMilliseconds = 2000;

// What an interrupted render leaves, for its message: its own files go, the plug-in's exchange
// file and in-flight mark stay (the companion may still write the file) until a later render
// finds the companion done with them.
constexpr const char kWhatStays[] =
    "its own temporary files were removed and nothing was written; when the companion had been "
    "sent the audio, the plug-in's exchange file and its in-flight mark stay in the profile's "
    "\"Calvento DX\" folder while the companion may "
    "still write them, and a later render removes them once the companion is done (30 s after "
    "its last write) or after an hour";

// Installs the handlers and starts the watcher; later calls do nothing.
void WatchInterruptions();

// [any thread] True once an interruption was requested.
bool InterruptRequested();

// [any thread] 130 for SIGINT and CTRL_C_EVENT, 143 for SIGTERM and the console's other
// events (128 + the signal number); 0 before any request.
int InterruptExitStatus();

// [any thread] "SIGINT", "SIGTERM", "CTRL_C_EVENT", ...; empty before any request.
const char* InterruptName();

// [any thread] Ends the process at once with `status`, as the watcher ends a stuck render:
// removes every file on the TemporaryFiles list and the exchange-file lock files this process
// holds, and writes "calvento-host: `why`" on standard error. For a wait that the user bounded
// (--timeout) and the plug-in would not end in time.
[[noreturn]] void AbandonRender(const std::string& why, int status);

} // namespace calvento::host
