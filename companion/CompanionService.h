#pragma once

// Turns one request's bytes into the answer's bytes: the parameters answer, or the outcome
// of processing the named exchange file. Independent of sockets.

#include "companion/CompanionExchange.h"
#include "companion/JobPool.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace calvento::companion
{

struct ServiceOptions
{
    // The user's profile folder; exchange files must sit in its "Calvento DX" folder.
    std::string profileFolder;
    FileFault fileFault = FileFault::None;
    // A slow job: each process request waits this long between reading the file and writing
    // the result, as a slow companion would.
    std::uint32_t jobPauseMilliseconds = 0;
    // Give up a job whose client has gone (its claim on the file ended) before it is done.
    bool dropAbandonedJobs = true;
    // When set, the parameters query is answered with exactly these bytes.
    bool replaceParametersAnswer = false;
    std::string parametersAnswer;
    // Exchange files processed at the same time; 0 takes the processor count.
    std::size_t processingJobs = 0;
};

// What to do with one request. A refused request gets no answer at all: the connection is
// closed without a byte, which a plug-in takes as a failed exchange and so passes its audio
// through. Any answer text would be taken as "the file is ready".
struct ServiceReply
{
    bool refused = false;
    std::string answer; // the bytes to send, when not refused
    std::string reason; // why it was refused, for the log
};

ServiceReply RefusedReply(std::string reason);

class CompanionService
{
public:
    explicit CompanionService(ServiceOptions options);

    // [companion connection thread] Blocking while the file is processed. Never throws.
    // Exchange files are processed side by side, as many at once as the pool has workers;
    // requests naming the same file are processed one after another.
    ServiceReply answer(std::string_view request);

private:
    ServiceOptions mOptions;
    std::string mParametersAnswer;
    std::string mParametersRefusal; // set when the parameters answer cannot be composed
    JobPool mJobs;
};

} // namespace calvento::companion
