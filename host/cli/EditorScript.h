#pragma once

// The editor's scripted user actions and tool choices on calvento-host's command line, as
// text: --event, --tool, --band and --rate. See host/README.md for the syntax.

#include "host/editor/EditorChoices.h"

#include <string>

namespace calvento::host
{

// One --event value. False with a one-line message in `error`.
bool ParseEditorEvent(const std::string& text, EditorEvent& event, std::string& error);

// --tool "NAME[=PRESET]".
bool ParseToolChoice(const std::string& text, ToolChoice& choice, std::string& error);

// --band LOW:HIGH, whole hertz.
bool ParseBandChoice(const std::string& text, BandChoice& band, std::string& error);

// --rate HZ: a sample rate in whole hertz from 1000 to 768000.
bool ParseSampleRate(const std::string& text, double& rate, std::string& error);

} // namespace calvento::host
