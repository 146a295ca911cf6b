#pragma once

// Turns one request's bytes into the answer's bytes: the parameters answer, or the outcome
// of processing the named exchange file. Independent of sockets.

#include "companion/CompanionExchange.h"

#include <mutex>
#include <string>
#include <string_view>

namespace calvento::companion
{

struct ServiceOptions
{
    // The user's profile folder; exchange files must sit in its "Calvento DX" folder.
    std::string profileFolder;
    FileFault fileFault = FileFault::None;
    // When set, the parameters query is answered with exactly these bytes.
    bool replaceParametersAnswer = false;
    std::string parametersAnswer;
};

class CompanionService
{
public:
    explicit CompanionService(ServiceOptions options);

    // [companion connection thread] Never throws. Exchange files are processed one at a time.
    std::string answer(std::string_view request);

private:
    ServiceOptions options_;
    std::string parametersAnswer_;
    std::mutex fileMutex_;
};

} // namespace calvento::companion
