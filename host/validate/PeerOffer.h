#pragma once

// What the validator's own companion offers and how it processes audio, so that a check knows
// the exact output of every render it asks for. The offer varies over the run (no tools, one,
// six, twelve, twenty; short, long and non-ASCII names; tools without presets and tools with
// a hundred), as real companions differ; the processing is plain arithmetic on each sample
// (one gain per switched-on tool and preset, weighted by the band), so that a wrong tool, a
// wrong preset, a wrong band, a block left unprocessed or put in the wrong place each change
// the output.

#include "companion/CompanionAnswer.h"
#include "companion/CompanionRequest.h"

#include <string>
#include <vector>

namespace calvento::host::validate
{

// The answers the validator's companion gives over a run, by name.
enum class OfferKind
{
    Plain,   // short ASCII names, a few presets each
    Long,    // names of 99 bytes, the most a plug-in keeps
    Foreign, // non-ASCII names (UTF-8), presets up to a hundred, tools without presets
};

// The parameters answer of `tools` tools (0 to 20) of `kind`.
companion::Capabilities MakeOffer(int tools, OfferKind kind);
std::string DescribeOffer(int tools, OfferKind kind);

// Why `settings` cannot be carried out with `offer` at `sampleRate` (a switched-on tool not
// offered, a preset its tool lacks, an empty band); empty when they can.
std::string CheckPeerSettings(const companion::Capabilities& offer,
                              const companion::ProcessSettings& settings, double sampleRate);

// The processing of the validator's companion, in place: every sample times one factor made
// of the switched-on tools' gains, which the band weighs. No tool on leaves the samples bit
// for bit as they were.
void ApplyPeerProcessing(std::vector<float>& samples, double sampleRate,
                         const companion::ProcessSettings& settings);

} // namespace calvento::host::validate
