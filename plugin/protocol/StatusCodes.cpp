/*
 * Turns a status number into a short English text by searching a table of code and text pairs. The
 * table is asked first; only a code without a line there reaches the range check that gives the
 * header-read codes their shared text, and whatever is left gets a fixed fallback. The result is
 * never null and points to a string literal, so it stays valid for the whole run and must not be
 * freed.
 */
#include "plugin/protocol/StatusCodes.h"

#include <cstddef>

namespace calvento
{
namespace
{

struct StatusText
{
    // A plain int, compared directly with the caller's number, which need not be a LinkStatus
    // value.
    int code;
    const char* text;
};

// One line per code; the header-read codes without a line of their own share the last one.
constexpr StatusText kStatusTexts[] = {
    {kStatusNone, "no status"},
    {kStatusRunStarted, "render started, no failure"},
    {kStatusReadSamples, "reading processed samples from the exchange file failed"},
    {kStatusWrongFormat, "the processed exchange file has an unexpected format"},
    {kStatusFrameMismatch, "the processed exchange file has another length than the selection"},
    {kStatusProcessStartup, "the socket library did not start"},
    {kStatusProcessResolve, "the companion address could not be resolved"},
    {kStatusProcessConnect, "the companion application is not running (connection refused)"},
    {kStatusProcessSend, "sending the process request failed"},
    {kStatusProcessHalfClose, "closing the request direction failed"},
    {kStatusProcessReceive, "the companion application did not answer within the request's "
                            "deadline, or closed the connection without answering"},
    {kStatusCreateFile, "the exchange file could not be created"},
    {kStatusFinishFile, "the exchange file could not be finished"},
    {kStatusWriteSamples, "writing samples to the exchange file failed"},
    {kStatusQueryRunning, "parameters query ran"},
    {kStatusQueryStartup, "parameters query: the socket library did not start"},
    {kStatusQueryResolve, "parameters query: the companion address could not be resolved"},
    {kStatusQuerySocket, "parameters query: no socket could be made"},
    {kStatusQueryConnect, "parameters query: the companion application is not running"},
    {kStatusQuerySend, "parameters query: sending failed"},
    {kStatusQueryHalfClose, "parameters query: closing the request direction failed"},
    {kStatusQueryReceive, "parameters query: no answer"},
    {kStatusCompanionNotRunning, "the companion application is installed but not running"},
    {kStatusEditorQueryFailed, "the companion application could not be reached"},
    {kStatusReadRiffId, "the processed exchange file could not be opened or read"},
    {kStatusNoFormatChunk, "the processed exchange file has no format chunk"},
};

constexpr const char kHeaderReadText[] = "the processed exchange file's header could not be read";
constexpr const char kUnknownText[] = "unknown status";

} // namespace

const char* DescribeLinkStatus(int code)
{
    // The first match wins, so a second line for the same code would compile but never be used.
    for (const StatusText& entry : kStatusTexts)
        if (entry.code == code)
            return entry.text;
    // The range 48 to 63 also spans 53 (no format chunk), which has its own line and has already
    // returned above. So 56 gets the shared text, while 64 falls through to the unknown one.
    if (code >= kStatusReadRiffSize && code <= kStatusReadDataSize)
        return kHeaderReadText;
    return kUnknownText;
}

} // namespace calvento
