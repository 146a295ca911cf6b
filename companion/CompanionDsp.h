#pragma once

// The reference companion's processing of one exchange file's samples. Tests and the
// offline host's end-to-end tests call ProcessSamples to compute what the companion makes
// of a given input.
//
// The switched-on tools are applied in request order (tool index 0 first), each with its
// preset. The band:
// - rangeLow 0 with rangeHigh at least half the sample rate truncated to an integer (what a
//   plug-in sends with its band switch off) is the full band: the tools work on the signal
//   itself.
// - Otherwise the tools work on the part between rangeLow and rangeHigh only (rangeHigh is
//   capped at half the sample rate): the signal is split into that band and the rest (see
//   CompanionBand.h), the tools process the band, and the rest is added back unchanged.
// - A band with rangeLow at or above the capped rangeHigh is empty, and is refused.

#include "companion/CompanionRequest.h"

#include <string>
#include <vector>

namespace calvento::companion
{

// Checks that every switched-on tool and its preset exist and that the band is not empty.
// An empty text when the settings can be carried out, otherwise why not.
std::string CheckSettings(const ProcessSettings& settings, double sampleRate);

// True when at least one tool is switched on, so that processing may change the samples.
bool AnyToolOn(const ProcessSettings& settings);

// True when the settings ask for the full band (no split).
bool IsFullBand(const ProcessSettings& settings, double sampleRate);

// Processes `samples` (one channel at `sampleRate` Hz) in place, exactly as the companion
// streams an exchange file through ProcessStream (CompanionStream.h). Returns an empty text
// on success; otherwise the reason from CheckSettings, and `samples` is left as it was. With
// no tool switched on the samples stay bit for bit as they were.
std::string ProcessSamples(std::vector<float>& samples, double sampleRate,
                           const ProcessSettings& settings);

} // namespace calvento::companion
