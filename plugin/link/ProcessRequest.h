#pragma once

// The process request: one line of text that asks the companion application to process the
// exchange file with the user's settings (tool switches, presets, frequency band), as the
// parameter model holds them when the request is composed.

#include "plugin/link/CompanionLink.h"

#include <chrono>
#include <cstdint>
#include <string>

class AAX_IEffectParameters;

namespace calvento
{

// Every occurrence of `pattern` in `text` replaced by `replacement`, left to right.
// Occurrences are searched in `text` only: a replacement holding the pattern is not searched
// again. An empty pattern leaves the text as it is. No length limit.
std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement);

// The path as it stands inside the request's quotes: every backslash doubled and every
// double quote preceded by a backslash. The file itself keeps its plain path.
std::string EscapeRequestPath(const std::string& path);

struct ProcessRequest
{
    std::string text;  // the whole request, ending with a line feed
    int toolCount = 0; // from "NTools", at most kToolCount (20)
};

// [host offline thread] Composes the request from the parameters read through
// `parameters` ("NTools", "Par1".."Par20", "Men1".."Men20", "minfr", "maxfr", "chkfr"), the
// host's `sampleRate` (for the full band) and the exchange file's plain `path`. A parameter
// that cannot be read counts as 0. "NTools" above 20 is taken as 20; 0 or 1 tools send the
// switch and preset of tool 1. The text has no length limit.
ProcessRequest ComposeProcessRequest(const AAX_IEffectParameters& parameters, float sampleRate,
                                     const std::string& path);

// The whole-exchange deadline of the process request for a file of `frames` frames at
// `sampleRate`: CompanionLink::kProcessAnswerBase plus kProcessAnswerPerAudioSecond seconds
// for every second of audio, at most kProcessAnswerLongest. A rate that is not a positive
// number counts the audio as none (the base alone). Never kUnboundedWait.
std::chrono::milliseconds ProcessAnswerWait(std::int64_t frames, double sampleRate);

// [host offline thread] Blocking until the companion closes the connection or `answerWait`
// (a deadline on the whole exchange, see ProcessAnswerWait) passes. Sends `request`
// through `link` (not stopping on a socket failure) and drops the answer. Returns 0 when the
// companion answered, else the render status of the step at which the exchange ended
// (kStatusProcessStartup ... kStatusProcessReceive). `companionDone`, when given, tells whether the
// end shows that the companion is done with the file: the request never reached it, or it closed
// the connection (with an answer or without a byte). A send, half-close or receive that failed, or
// a wait that ended without the close, leaves the companion possibly still at work on the file.
int SendProcessRequest(CompanionLink& link, const std::string& request,
                       std::chrono::milliseconds answerWait, bool* companionDone = nullptr);

} // namespace calvento
