#pragma once

// How one exchange with the companion application ended, and the status code each ending
// gives the process request and the parameters query.

#include "plugin/protocol/StatusCodes.h"

namespace calvento
{

// The step at which one exchange with the companion application ended.
enum class LinkStep
{
    Startup,   // the socket library did not start
    Resolve,   // address resolution failed
    Socket,    // no socket for an address (only when the caller stops on that)
    Connect,   // no resolved address accepted the connection
    Send,      // sending the request failed
    HalfClose, // closing the sending direction failed
    Receive,   // a receive failed, or the peer closed without sending a byte
    Done,      // at least one byte arrived and the peer closed the connection
};

// The status of a process request (render side) and of a parameters query (editor side)
// that ended at `step`; 0 for LinkStep::Done.
int ProcessStatusFor(LinkStep step);
int QueryStatusFor(LinkStep step);

} // namespace calvento
