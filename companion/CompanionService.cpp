#include "companion/CompanionService.h"

#include "companion/CompanionAnswer.h"

#include <exception>
#include <utility>

namespace calvento::companion
{

ServiceReply refusedReply(std::string reason)
{
    ServiceReply reply;
    reply.refused = true;
    reply.reason = std::move(reason);
    return reply;
}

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
            parametersRefusal_ = "the parameters answer cannot be composed: " + error;
    }
}

ServiceReply CompanionService::answer(std::string_view request)
{
    try
    {
        const ParsedRequest parsed = parseRequest(request);
        switch (parsed.kind)
        {
        case RequestKind::Parameters:
        {
            if (!parametersRefusal_.empty())
                return refusedReply(parametersRefusal_);
            ServiceReply reply;
            reply.answer = parametersAnswer_;
            return reply;
        }
        case RequestKind::Process:
        {
            std::lock_guard<std::mutex> lock(fileMutex_);
            const ExchangeOutcome outcome =
                processExchangeFile(parsed.process, options_.profileFolder, options_.fileFault);
            if (!outcome.done)
                return refusedReply(outcome.reason);
            ServiceReply reply;
            reply.answer = processDoneAnswer(outcome.frames);
            return reply;
        }
        case RequestKind::Invalid:
            break;
        }
        return refusedReply(parsed.error);
    }
    catch (const std::exception&)
    {
        return refusedReply("the request could not be handled");
    }
}

} // namespace calvento::companion
