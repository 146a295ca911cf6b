#include "ProcessRequest.h"

#include "AAX_IEffectParameters.h"
#include "LinkStatus.h"
#include "ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace calvento
{
namespace
{

constexpr float kNyquistFactor = 0.5f;
constexpr double kRoundingOffset = 0.49; // added before truncating whole numbers

double Read(const AAX_IEffectParameters& parameters, AAX_CParamID id)
{
    double value = 0.0;
    if (parameters.GetParameterNormalizedValue(id, &value) != AAX_SUCCESS)
        return 0.0;
    return value;
}

// Truncates toward zero into int's range; a value that is not a number gives 0.
int Truncated(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(value);
}

// A whole number carried as n / 100: value x 100 + 0.49, truncated.
int WholeNumber(double value)
{
    return Truncated(value * 100.0 + kRoundingOffset);
}

int Frequency(double value)
{
    return Truncated(value * kFrequencyScale + kRoundingOffset);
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
        result.append(text, from, found - from);
        result += replacement;
        from = found + pattern.size();
    }
    result.append(text, from, std::string::npos);
    return result;
}

std::string EscapeRequestPath(const std::string& path)
{
    return ReplaceAll(ReplaceAll(path, "\\", "\\\\"), "\"", "\\\"");
}

ProcessRequest ComposeProcessRequest(const AAX_IEffectParameters& parameters, float sampleRate,
                                     const std::string& path)
{
    ProcessRequest request;
    request.toolCount = std::clamp(WholeNumber(Read(parameters, kToolCountId)), 0, kToolCount);
    const int last = std::max(request.toolCount - 1, 0);

    std::string& text = request.text;
    text = "{request:\"process\", tools:[";
    for (int i = 0; i < request.toolCount - 1; ++i)
        text += Read(parameters, kToolParameterIds[i]) > 0.5 ? "true," : "false,";
    text += Read(parameters, kToolParameterIds[last]) > 0.5 ? "true]" : "false]";

    text += ", presets: [";
    for (int i = 0; i < request.toolCount - 1; ++i)
        text +=
            std::to_string(WholeNumber(Read(parameters, kToolParameterIds[kToolCount + i]))) + ",";
    text +=
        std::to_string(WholeNumber(Read(parameters, kToolParameterIds[kToolCount + last]))) + "]";

    int low = Frequency(Read(parameters, kMinFrequencyId));
    int high = Frequency(Read(parameters, kMaxFrequencyId));
    if (Read(parameters, kBandSwitchId) < 0.5)
    {
        low = 0;
        high = Truncated(sampleRate * kNyquistFactor);
    }

    text += ",rangeLow: " + std::to_string(low) + ", rangeHigh: " + std::to_string(high) +
            ", input: \"" + EscapeRequestPath(path) + "\"}\n";
    return request;
}

int SendProcessRequest(CompanionLink& link, const std::string& request)
{
    LinkAnswer answer;
    const LinkStep step =
        link.Exchange(request.c_str(), false, CompanionLink::kProcessAnswerWait, answer);
    return ProcessStatusFor(step);
}

} // namespace calvento
