#pragma once

// The exit statuses of calvento-host, which every command returns.

namespace calvento::host
{

enum ExitStatus : int
{
    kExitOk = 0,           // every channel processed
    kExitError = 1,        // unreadable input, unwritable output, plug-in failure
    kExitUsage = 2,        // usage error: one line on standard error with a hint
    kExitPassedThrough = 3 // a channel passed its audio through after a failure
};

} // namespace calvento::host
