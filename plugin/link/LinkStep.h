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

// One row per step: the status a process request (render side) and a parameters query
// (editor side) that ended there report; 0 for LinkStep::Done.
struct LinkStepRow
{
    LinkStep step;
    const char* name;
    int processStatus;
    int queryStatus;
};

// Every step once, in the order of LinkStep.
// A process request never stops on a socket failure (it tries the next address), so Socket
// reports as Connect there.
inline constexpr LinkStepRow kLinkSteps[] = {
    {LinkStep::Startup, "startup", kStatusProcessStartup, kStatusQueryStartup},
    {LinkStep::Resolve, "resolve", kStatusProcessResolve, kStatusQueryResolve},
    {LinkStep::Socket, "socket", kStatusProcessConnect, kStatusQuerySocket},
    {LinkStep::Connect, "connect", kStatusProcessConnect, kStatusQueryConnect},
    {LinkStep::Send, "send", kStatusProcessSend, kStatusQuerySend},
    {LinkStep::HalfClose, "half-close", kStatusProcessHalfClose, kStatusQueryHalfClose},
    {LinkStep::Receive, "receive", kStatusProcessReceive, kStatusQueryReceive},
    {LinkStep::Done, "done", 0, 0},
};

static_assert(sizeof(kLinkSteps) / sizeof(kLinkSteps[0]) == static_cast<int>(LinkStep::Done) + 1,
              "one row per step");

// The row of `step`.
const LinkStepRow& LinkStepRowOf(LinkStep step);

// The status of a process request and of a parameters query that ended at `step`.
int ProcessStatusFor(LinkStep step);
int QueryStatusFor(LinkStep step);

} // namespace calvento
