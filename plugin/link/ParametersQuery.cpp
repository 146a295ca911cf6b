/*
 * Runs one blocking parameters exchange and turns its outcome into a capabilities record: reset
 * first, then either a failure code or the parsed answer.
 */
#include "plugin/link/ParametersQuery.h"

#include "plugin/link/CapabilitiesAnswer.h"
#include "plugin/link/LinkStep.h"

namespace calvento
{

bool QueryCapabilities(const CompanionLink& link, float sampleRate, AppCapabilities& record,
                       std::chrono::milliseconds answerWait)
{
    // The record is reset before the exchange, so a failed query leaves no tools, presets or
    // version from an earlier one.
    record.queryOk = true;
    record.status = kStatusQueryRunning;
    record.toolCount = 0;
    for (int& count : record.presetCounts)
        count = 0;
    record.version[0] = '\0';

    LinkAnswer answer;
    const LinkStep step = link.Exchange(kParametersRequest, true, answerWait, answer);
    if (step != LinkStep::Done)
    {
        record.status = QueryStatusFor(step);
        record.queryOk = false;
        return false;
    }
    ParseCapabilitiesAnswer(answer.Text(), answer.Stored(), sampleRate, record);
    return true;
}

} // namespace calvento
