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

CompanionService::CompanionService(ServiceOptions options) : mOptions(std::move(options))
{
    if (mOptions.replaceParametersAnswer)
    {
        mParametersAnswer = mOptions.parametersAnswer;
    }
    else
    {
        std::string error;
        if (!composeParametersAnswer(referenceCapabilities(), mParametersAnswer, error))
            mParametersRefusal = "the parameters answer cannot be composed: " + error;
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
            if (!mParametersRefusal.empty())
                return refusedReply(mParametersRefusal);
            ServiceReply reply;
            reply.answer = mParametersAnswer;
            return reply;
        }
        case RequestKind::Process:
        {
            std::lock_guard<std::mutex> lock(mFileMutex);
            const ExchangeOutcome outcome =
                processExchangeFile(parsed.process, mOptions.profileFolder, mOptions.fileFault,
                                    mOptions.jobPauseMilliseconds, mOptions.dropAbandonedJobs);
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
