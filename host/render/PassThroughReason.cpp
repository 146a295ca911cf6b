/*
 * Builds the sentence that explains why a channel's audio came back unprocessed. PassThroughReason
 * picks the case from the status code: exchange files all taken, which it confirms by surveying
 * the companion's folder at the time of the call; a wait that ran out or broke off; or a selection
 * too long for one file. A case whose facts are missing or do not fit gives an empty string, so
 * callers must be ready for no sentence.
 */
#include "host/render/PassThroughReason.h"

#include "platform/folders/Folders.h"
#include "platform/folders/IndexClaim.h"
#include "plugin/protocol/ExchangeNames.h"
#include "plugin/protocol/StatusCodes.h"

#include <cstdio>

namespace calvento::host
{
namespace
{

// Whether every exchange file index is taken, and by what, from the files in the companion's
// folder under the profile.
std::string AllIndicesTaken()
{
    std::string profile;
    if (!GetProfileFolder(profile))
        return "";
    bool ok = false;
    const IndexClaim::Survey survey = IndexClaim::Look(
        JoinPath(profile, kCompanionFolderName), kExchangeFileStem, kExchangeFileExtension, ok);
    // Held and in-flight indices both count as taken. If even one is free by now, the explanation
    // would be false, so nothing is said.
    if (!ok || survey.held + survey.inFlight < IndexClaim::kMaxIndex)
        return "";
    std::string text =
        "all " + std::to_string(IndexClaim::kMaxIndex) + " exchange files are in use: ";
    if (survey.held > 0)
        text += std::to_string(survey.held) + " by renders running now";
    if (survey.inFlight > 0)
    {
        text += std::string(survey.held > 0 ? ", " : "") + std::to_string(survey.inFlight) +
                " by earlier jobs the companion application may still be working on (the "
                "oldest began " +
                DurationWords(survey.oldestSeconds) + " ago); the first of those frees within " +
                DurationWords(survey.firstFreeSeconds) +
                ", or 30 s after the companion application has written its answer";
    }
    return text;
}

} // namespace

// Drops whatever is smaller than the units shown: 119 s reads "1 min", 22369 s is 372 min and
// reads "6 h 12 min", 7200 s reads "2 h".
std::string DurationWords(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    if (seconds < 60)
        return std::to_string(seconds) + " s";
    const int64_t minutes = seconds / 60;
    if (minutes < 60)
        return std::to_string(minutes) + " min";
    const int64_t rest = minutes % 60;
    return std::to_string(minutes / 60) + " h" +
           (rest > 0 ? " " + std::to_string(rest) + " min" : std::string());
}

// True does not promise a sentence: PassThroughReason can still return empty for either code, and
// the meaning is then all there is to show.
bool ReasonReplacesMeaning(int statusCode)
{
    return statusCode == kStatusCreateFile || statusCode == kStatusProcessReceive;
}

std::string PassThroughReason(int statusCode, int64_t frames, int sampleRate, int64_t waitedMs,
                              int64_t deadlineMs)
{
    if (statusCode == kStatusCreateFile)
        return AllIndicesTaken();
    // The default of -1 for either time fails this test, so an unknown wait falls through to the
    // empty result.
    if (statusCode == kStatusProcessReceive && waitedMs >= 0 && deadlineMs > 0)
    {
        // The plug-in gives up on the answer at its deadline; a wait that ended well before
        // it ended on the connection.
        if (waitedMs >= deadlineMs - 1000)
            return "the companion application did not answer within the plug-in's deadline of " +
                   DurationWords(deadlineMs / 1000);
        char waited[32];
        std::snprintf(waited, sizeof waited, "%.1f s", static_cast<double>(waitedMs) / 1000.0);
        return std::string("the connection ended after ") + waited +
               " without an answer: the companion application closed it (a refused request "
               "is closed so) or the connection broke";
    }
    // At 48000 Hz the limit of 1073741814 frames is 22369 s, worded as "6 h 12 min". The rate
    // check also guards the divisions below.
    if (statusCode == kStatusFinishFile && frames > kMaxExchangeFrames && sampleRate > 0)
    {
        return "a selection longer than " + DurationWords(kMaxExchangeFrames / sampleRate) +
               " at " + std::to_string(sampleRate) +
               " Hz cannot travel in one exchange file (4 GiB per channel); this one is " +
               DurationWords(frames / sampleRate);
    }
    return "";
}

} // namespace calvento::host
