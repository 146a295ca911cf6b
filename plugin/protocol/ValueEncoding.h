#pragma once

// How host parameters carry numbers. Values are normalized (0 to 1) and held in single
// precision by the host, so every reader rounds.

#include <algorithm>
#include <cmath>
#include <limits>

namespace calvento
{

// Frequency that a normalized value of 1.0 stands for ("minfr", "maxfr").
constexpr double kFrequencyScale = 192000.0;
// "maxfr" of a new instance (96000 Hz); the editor replaces it by the companion's range limit.
constexpr float kMaxFrequencyDefault = 0.5f;

// Whole numbers (preset index, tool count, status code) travel as n / 100.
constexpr double EncodeWholeNumber(int n)
{
    return n / 100.0;
}

// Reads a whole number back: the nearest integer to value x 100, never a truncation (three
// tools come back as 0.0299999993). A value that is not a number reads as 0; values beyond
// int's range are clamped to it.
inline int DecodeWholeNumber(double value)
{
    const double scaled = value * 100.0;
    if (std::isnan(scaled))
        return 0;
    if (scaled >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (scaled <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::lround(scaled));
}

constexpr double EncodeFrequency(double hertz)
{
    return hertz / kFrequencyScale;
}

constexpr double DecodeFrequency(double value)
{
    return value * kFrequencyScale;
}

// The process request's reading of the same values: 0.49 is added before truncating toward
// zero, which gives the nearest integer for every value the editor writes. Results are clamped
// into int's range; a value that is not a number gives 0.
constexpr double kRequestRoundingOffset = 0.49;

inline int TruncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    value = std::trunc(value);
    if (value >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

inline int RequestWholeNumber(double value)
{
    return TruncateToInt(value * 100.0 + kRequestRoundingOffset);
}

inline int RequestFrequency(double value)
{
    return TruncateToInt(value * kFrequencyScale + kRequestRoundingOffset);
}

// The narrowest band the editor's fields allow, in hertz.
constexpr int kNarrowestBand = 20;

struct RequestBand
{
    int low = 0;
    int high = 0;
};

// The band a process request carries for the switched-on edges `low` and `high` (as
// RequestFrequency reads them) at `sampleRate`. A band narrower than the fields allow, or upside
// down (a state written by hand or by another program), takes the limit, half the sample rate,
// as its upper edge, as the editor's build makes it; a lower edge beyond the limit keeps the
// narrowest band below it. No request carries an upper edge below its lower one.
inline RequestBand HealedRequestBand(int low, int high, float sampleRate)
{
    if (static_cast<long long>(high) >= static_cast<long long>(low) + kNarrowestBand)
        return RequestBand{low, high};
    const int limit = std::max(TruncateToInt(sampleRate * 0.5f), kNarrowestBand);
    return RequestBand{std::min(low, limit - kNarrowestBand), limit};
}

} // namespace calvento
