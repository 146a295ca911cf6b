#pragma once

// Random user gestures over an open editor, as a user clicking around would make them:
// clicks with any button and modifiers, drags in and out of views, text typed into fields,
// menu choices (also past the last entry), keys and timer calls. And what must hold after
// each gesture. [host UI thread]

#include "host/driver/PluginInstance.h"
#include "host/editor/PluginEditor.h"

#include <random>
#include <string>
#include <vector>

namespace calvento::host::validate
{

// Plays one random gesture on `editor`, aimed at the views of its current layout; answers it
// written as the editor command's --event values would be. An event the editor cannot take (a
// field that opened no text editing) is reported in `error`.
std::string PlayRandomGesture(PluginEditor& editor, std::mt19937_64& random, std::string& error);

// What holds between gestures: every view inside the frame; every control's value within its
// range; every parameter within 0 to 1; every touch of a parameter matched by one release.
// False with the first thing that does not hold in `reason`.
bool EditorHolds(const PluginEditor& editor, PluginInstance& instance,
                 const std::vector<std::string>& parameterIds, std::string& reason);

} // namespace calvento::host::validate
