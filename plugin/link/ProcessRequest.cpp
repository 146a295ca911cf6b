/*
 * Builds the text of a process request from the current parameter values, works out how long its
 * exchange may take, and sends it. Composing reads parameters through one helper that turns a
 * failed read into 0, decodes them, and writes the lists, the band and the escaped path into a
 * single line. Sending reduces the exchange to a status code and, on request, tells whether the
 * companion is finished with the file.
 */
#include "plugin/link/ProcessRequest.h"

#include "platform/aax/AAX_IEffectParameters.h"
#include "plugin/link/LinkStep.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>

namespace calvento
{
namespace
{

constexpr float kNyquistFactor = 0.5f;

double Read(const AAX_IEffectParameters& parameters, AAX_CParamID id)
{
    double value = 0.0;
    if (parameters.GetParameterNormalizedValue(id, &value) != AAX_SUCCESS)
        return 0.0;
    return value;
}

} // namespace

std::string ReplaceAll(const std::string& text, const std::string& pattern,
                       const std::string& replacement)
{
    if (pattern.empty())
        return text;
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t found = text.find(pattern); found != std::string::npos;
         found = text.find(pattern, from))
    {
        // Copies the untouched text between the previous match and this one; the search then
        // resumes behind the match in the source, so inserted text is never matched.
        result.append(text, from, found - from);
        result += replacement;
        from = found + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string EscapeRequestPath(const std::string& path)
{
    // Backslashes must be doubled first. a"b becomes a\"b; in the opposite order the backslash
    // added before the quote would itself be doubled, and the quote would end the string early.
    return ReplaceAll(ReplaceAll(path, "\\", "\\\\"), "\"", "\\\"");
}

ProcessRequest ComposeProcessRequest(const AAX_IEffectParameters& parameters, float sampleRate,
                                     const std::string& path)
{
    ProcessRequest request;
    request.toolCount =
        std::clamp(RequestWholeNumber(Read(parameters, kToolCountId)), 0, kToolCount);
    // Index of the last list entry, written outside the loops so that it closes the bracket
    // without a comma. With 3 tools the loops write entries 0 and 1 and this is 2; with 0 tools
    // the loops do nothing and entry 0 is still sent.
    const int last = std::max(request.toolCount - 1, 0);

    std::string& text = request.text;
    text = "{request:\"process\", tools:[";
    for (int i = 0; i < request.toolCount - 1; ++i)
        text += Read(parameters, kToolParameterIds[i]) > 0.5 ? "true," : "false,";
    text += Read(parameters, kToolParameterIds[last]) > 0.5 ? "true]" : "false]";

    text += ", presets: [";
    for (int i = 0; i < request.toolCount - 1; ++i)
        text += std::to_string(
                    RequestWholeNumber(Read(parameters, kToolParameterIds[kToolCount + i]))) +
                ",";
    text +=
        std::to_string(RequestWholeNumber(Read(parameters, kToolParameterIds[kToolCount + last]))) +
        "]";

    RequestBand band =
        HealedRequestBand(RequestFrequency(Read(parameters, kMinFrequencyId)),
                          RequestFrequency(Read(parameters, kMaxFrequencyId)), sampleRate);
#ifdef CALVENTO_FAULT_BAND_IGNORES_SWITCH
    // Test-only fault (tests/host/validate): the band is sent whether it is switched on or not.
    if (false)
#else
    if (Read(parameters, kBandSwitchId) < 0.5)
#endif
    {
        // With the switch off, the band read above is discarded for the full range up to half the
        // sample rate: 0 to 22050 at 44100 Hz.
        band = RequestBand{0, TruncateToInt(sampleRate * kNyquistFactor)};
    }

    text += ",rangeLow: " + std::to_string(band.low) + ", rangeHigh: " + std::to_string(band.high) +
            ", input: \"" + EscapeRequestPath(path) + "\"}\n";
    return request;
}

std::chrono::milliseconds ProcessAnswerWait(std::int64_t frames, double sampleRate)
{
    using std::chrono::milliseconds;
    const double longest = static_cast<double>(CompanionLink::kProcessAnswerLongest.count());
    const double base = static_cast<double>(CompanionLink::kProcessAnswerBase.count());
    double wait = base;
    // 480000 frames at 48000 Hz are 10 seconds, which adds 10000 ms times the per-second factor to
    // the base.
    if (frames > 0 && sampleRate > 0.0) // false for NaN as well
        wait += static_cast<double>(frames) / sampleRate * 1000.0 *
                CompanionLink::kProcessAnswerPerAudioSecond;
    // The limit is applied while the value is still a double, so a huge frame count cannot
    // overflow the integer conversion.
    return milliseconds(static_cast<milliseconds::rep>(std::min(wait, longest)));
}

int SendProcessRequest(CompanionLink& link, const std::string& request,
                       std::chrono::milliseconds answerWait, bool* companionDone)
{
    LinkAnswer answer;
    const LinkStep step = link.Exchange(request.c_str(), false, answerWait, answer);
    if (companionDone != nullptr)
    {
        // Only these ends show that the companion will not touch the file any more: it never
        // had the request, or it closed the connection (answered, or refused with no byte).
        *companionDone =
            step == LinkStep::Startup || step == LinkStep::Resolve || step == LinkStep::Socket ||
            step == LinkStep::Connect ||
            ((step == LinkStep::Done || step == LinkStep::Receive) && answer.ClosedByPeer());
    }
    // Independent of companionDone: a connection closed without a byte reports
    // kStatusProcessReceive although the companion is done with the file.
    return ProcessStatusFor(step);
}

} // namespace calvento
