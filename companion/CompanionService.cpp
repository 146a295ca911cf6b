/*
 * Parses a request, then either returns the parameters answer prepared at construction or runs the
 * exchange file's processing through the job pool and reports the outcome. A parse error, a job
 * that was not done or a standard exception becomes a refused reply with a reason for the log.
 */
#include "companion/CompanionService.h"

#include "companion/CompanionAnswer.h"

#include <exception>
#include <utility>

namespace calvento::companion
{

ServiceReply RefusedReply(std::string reason)
{
    ServiceReply reply;
    reply.refused = true;
    reply.reason = std::move(reason);
    return reply;
}

namespace
{

// One key per exchange file, whatever the spelling of its path.
std::string fileKey(const std::string& path)
{
    // On Windows C:\X\A.wav and c:/x/a.wav both give c:/x/a.wav; letters outside A to Z stay as
    // they are. Elsewhere the path is the key unchanged.
    std::string key = path;
#ifdef _WIN32
    for (char& c : key)
    {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
#endif
    return key;
}

} // namespace

// The job count is read from mOptions, which is declared before mJobs and so is already filled,
// because the parameter has been moved from.
CompanionService::CompanionService(ServiceOptions options)
    : mOptions(std::move(options)), mJobs(mOptions.processingJobs)
{
    if (mOptions.replaceParametersAnswer)
    {
        mParametersAnswer = mOptions.parametersAnswer;
    }
    else
    {
        std::string error;
        // A failure is kept as text instead of thrown, so process requests can still be served.
        if (!ComposeParametersAnswer(ReferenceCapabilities(), mParametersAnswer, error))
            mParametersRefusal = "the parameters answer cannot be composed: " + error;
    }
}

ServiceReply CompanionService::answer(std::string_view request)
{
    try
    {
        const ParsedRequest parsed = ParseRequest(request);
        switch (parsed.kind)
        {
        case RequestKind::Parameters:
        {
            if (!mParametersRefusal.empty())
                return RefusedReply(mParametersRefusal);
            ServiceReply reply;
            reply.answer = mParametersAnswer;
            return reply;
        }
        case RequestKind::Process:
        {
            ExchangeOutcome outcome;
            // Stays the reason unless the job assigns an outcome of its own.
            outcome.reason = "the request could not be handled";
            // The job writes to this call's locals by reference, so run() must not return before
            // the job has ended.
            mJobs.run(fileKey(parsed.process.input),
                      [&]
                      {
                          outcome = ProcessExchangeFile(
                              parsed.process, mOptions.profileFolder, mOptions.fileFault,
                              mOptions.jobPauseMilliseconds, mOptions.dropAbandonedJobs);
                      });
            if (!outcome.done)
                return RefusedReply(outcome.reason);
            ServiceReply reply;
            reply.answer = ProcessDoneAnswer(outcome.frames);
            return reply;
        }
        case RequestKind::Invalid:
            break;
        }
        return RefusedReply(parsed.error);
    }
    catch (const std::exception&)
    {
        return RefusedReply("the request could not be handled");
    }
}

} // namespace calvento::companion
