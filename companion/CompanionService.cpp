#include "companion/CompanionService.h"

#include "companion/CompanionAnswer.h"

#include <exception>
#include <utility>

namespace calvento::companion
{

CompanionService::CompanionService(ServiceOptions options) : options_(std::move(options))
{
    if (options_.replaceParametersAnswer)
    {
        parametersAnswer_ = options_.parametersAnswer;
    }
    else
    {
        std::string error;
        if (!composeParametersAnswer(referenceCapabilities(), parametersAnswer_, error))
            parametersAnswer_ = errorAnswer(error);
    }
}

std::string CompanionService::answer(std::string_view request)
{
    try
    {
        const ParsedRequest parsed = parseRequest(request);
        switch (parsed.kind)
        {
        case RequestKind::Parameters:
            return parametersAnswer_;
        case RequestKind::Process:
        {
            std::lock_guard<std::mutex> lock(fileMutex_);
            const ExchangeOutcome outcome =
                processExchangeFile(parsed.process, options_.profileFolder, options_.fileFault);
            return outcome.done ? processDoneAnswer(outcome.frames) : errorAnswer(outcome.reason);
        }
        case RequestKind::Invalid:
            break;
        }
        return errorAnswer(parsed.error);
    }
    catch (const std::exception&)
    {
        return errorAnswer("the request could not be handled");
    }
}

} // namespace calvento::companion
