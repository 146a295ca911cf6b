#include "plugin/link/LinkStep.h"

namespace calvento
{

int ProcessStatusFor(LinkStep step)
{
    switch (step)
    {
    case LinkStep::Startup:
        return kStatusProcessStartup;
    case LinkStep::Resolve:
        return kStatusProcessResolve;
    case LinkStep::Socket: // the process request never stops on a socket failure
    case LinkStep::Connect:
        return kStatusProcessConnect;
    case LinkStep::Send:
        return kStatusProcessSend;
    case LinkStep::HalfClose:
        return kStatusProcessHalfClose;
    case LinkStep::Receive:
        return kStatusProcessReceive;
    case LinkStep::Done:
        return 0;
    }
    return 0;
}

int QueryStatusFor(LinkStep step)
{
    switch (step)
    {
    case LinkStep::Startup:
        return kStatusQueryStartup;
    case LinkStep::Resolve:
        return kStatusQueryResolve;
    case LinkStep::Socket:
        return kStatusQuerySocket;
    case LinkStep::Connect:
        return kStatusQueryConnect;
    case LinkStep::Send:
        return kStatusQuerySend;
    case LinkStep::HalfClose:
        return kStatusQueryHalfClose;
    case LinkStep::Receive:
        return kStatusQueryReceive;
    case LinkStep::Done:
        return 0;
    }
    return 0;
}

} // namespace calvento
