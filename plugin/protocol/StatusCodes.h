#pragma once

// Status codes of the plug-in. One numbering for the whole plug-in: the steps of both
// companion exchanges, the exchange-file checks and the editor's own codes. Render-side
// codes travel to the editor through the "Comm" parameter as code / 100.

namespace calvento
{

enum LinkStatus : int
{
    kStatusNone = 0,

    // Published by the render processor at the start of every run.
    kStatusRunStarted = 5,

    kStatusReadSamples = 8,    // render pass: reading processed samples failed
    kStatusWrongFormat = 9,    // processed file: wrong ids, channels, rate or sample width
    kStatusFrameMismatch = 14, // processed file: another frame count than was written

    kStatusProcessStartup = 16, // process request, by link step
    kStatusProcessResolve = 17,
    kStatusProcessConnect = 20,
    kStatusProcessSend = 21,
    kStatusProcessHalfClose = 22,
    kStatusProcessReceive = 23,

    kStatusCreateFile = 24,   // analysis start: creating the file or its header failed
    kStatusFinishFile = 25,   // analysis end: file not open, or a size patch failed
    kStatusWriteSamples = 26, // analysis pass: appending a block failed

    kStatusQueryRunning = 30, // parameters query: running, or succeeded
    kStatusQueryStartup = 31, // parameters query, by link step
    kStatusQueryResolve = 32,
    kStatusQuerySocket = 33,
    kStatusQueryConnect = 35,
    kStatusQuerySend = 36,
    kStatusQueryHalfClose = 37,
    kStatusQueryReceive = 38,

    // Editor, after a failed parameters query, in place of its link code: the companion
    // application's executable is there but the query failed, or it is missing.
    kStatusCompanionNotRunning = 39,
    kStatusEditorQueryFailed = 40,

    kStatusReadRiffId = 47, // processed file header: reading ... failed
    kStatusReadRiffSize = 48,
    kStatusReadFormId = 49,
    kStatusReadFirstChunkId = 50,
    kStatusReadFmtSearchSize = 51,
    kStatusReadFmtSearchId = 52,
    kStatusNoFormatChunk = 53,
    kStatusReadFmtSize = 54,
    kStatusReadFormatTag = 55,
    kStatusReadChannelCount = 56,
    kStatusReadSampleRate = 57,
    kStatusReadByteRate = 58,
    kStatusReadBitsPerSample = 59,
    kStatusReadChunkIdAfterFmt = 60,
    kStatusReadDataSearchSize = 61,
    kStatusReadDataSearchId = 62,
    kStatusReadDataSize = 63,
};

// Codes up to this one mean "no failure": the render processed its audio.
constexpr int kHighestSuccessStatus = kStatusRunStarted;

constexpr bool IsFailureStatus(int code)
{
    return code > kHighestSuccessStatus;
}

// A short English text for a status code, for reports and logs of the host tools.
// Unknown codes give "unknown status".
const char* DescribeLinkStatus(int code);

} // namespace calvento
