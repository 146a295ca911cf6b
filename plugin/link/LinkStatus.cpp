/*
 * Translates between the link's numbers and their meaning: a status code becomes an English
 * sentence, and the step at which an exchange ended becomes a status code. The process request and
 * the parameters query each have their own mapping, so the same step yields a different code, and
 * so a different sentence, for each of them. The functions keep no state, and the texts are string
 * literals that callers need not free.
 */
#include "LinkStatus.h"

namespace calvento
{

const char* DescribeLinkStatus(int code)
{
    switch (code)
    {
    // Also the code behind the "Comm" parameter's default of 0.0, before a render has published
    // anything.
    case 0: return "no status";
    case kStatusRunStarted: return "render started, no failure";
    case kStatusReadSamples: return "reading processed samples from the exchange file failed";
    case kStatusWrongFormat: return "the processed exchange file has an unexpected format";
    case kStatusFrameMismatch: return "the processed exchange file has another length than the selection";
    case kStatusProcessStartup: return "the socket library did not start";
    case kStatusProcessResolve: return "the companion address could not be resolved";
    case kStatusProcessConnect: return "the companion application is not running (connection refused)";
    case kStatusProcessSend: return "sending the process request failed";
    case kStatusProcessHalfClose: return "closing the request direction failed";
    case kStatusProcessReceive: return "the companion application closed the connection without answering";
    case kStatusCreateFile: return "the exchange file could not be created";
    case kStatusFinishFile: return "the exchange file could not be finished";
    case kStatusWriteSamples: return "writing samples to the exchange file failed";
    case kStatusQueryRunning: return "parameters query ran";
    case kStatusQueryStartup: return "parameters query: the socket library did not start";
    case kStatusQueryResolve: return "parameters query: the companion address could not be resolved";
    case kStatusQuerySocket: return "parameters query: no socket could be made";
    case kStatusQueryConnect: return "parameters query: the companion application is not running";
    case kStatusQuerySend: return "parameters query: sending failed";
    case kStatusQueryHalfClose: return "parameters query: closing the request direction failed";
    case kStatusQueryReceive: return "parameters query: no answer";
    case kStatusEditorQueryFailed: return "the companion application could not be reached";
    case kStatusReadRiffId: return "the processed exchange file could not be opened or read";
    case kStatusNoFormatChunk: return "the processed exchange file has no format chunk";
    // Leaves the switch rather than returning, so that the range check below still sees the code.
    default: break;
    }
    // Must stay after the switch: a code inside this range that has its own case has already
    // returned its more exact text, and the remaining ones share this sentence.
    if (code >= kStatusReadRiffSize && code <= kStatusReadDataSize)
        return "the processed exchange file's header could not be read";
    return "unknown status";
}

int ProcessStatusFor(LinkStep step)
{
    // Without a default case, compilers that check enum switches can report a newly added step
    // that has no code here.
    switch (step)
    {
    case LinkStep::Startup: return kStatusProcessStartup;
    case LinkStep::Resolve: return kStatusProcessResolve;
    case LinkStep::Socket: // the process request never stops on a socket failure
    case LinkStep::Connect: return kStatusProcessConnect;
    case LinkStep::Send: return kStatusProcessSend;
    case LinkStep::HalfClose: return kStatusProcessHalfClose;
    case LinkStep::Receive: return kStatusProcessReceive;
    case LinkStep::Done: return 0;
    }
    // Reached only by a value that is no LinkStep enumerator; it then gives the same 0 as Done.
    return 0;
}

int QueryStatusFor(LinkStep step)
{
    switch (step)
    {
    case LinkStep::Startup: return kStatusQueryStartup;
    case LinkStep::Resolve: return kStatusQueryResolve;
    // Unlike the process mapping, a socket failure has its own code here, because the query asks
    // the exchange to stop on one.
    case LinkStep::Socket: return kStatusQuerySocket;
    case LinkStep::Connect: return kStatusQueryConnect;
    case LinkStep::Send: return kStatusQuerySend;
    case LinkStep::HalfClose: return kStatusQueryHalfClose;
    case LinkStep::Receive: return kStatusQueryReceive;
    case LinkStep::Done: return 0;
    }
    return 0;
}

} // namespace calvento
