#pragma once

// The editor over every answer a companion may give (no tools, one, six, twelve, twenty;
// short, long and non-ASCII names; tools without presets, tools with a hundred): the frame
// holds every view, a row shows each offered tool by its name with a menu of its presets,
// every menu agrees with its parameter for every stored index (the last entry and one past
// it too), and the process request lists what the window shows. [host UI thread]

#include "host/driver/PluginSession.h"
#include "host/validate/Check.h"

#include <string>
#include <vector>

namespace calvento::host::validate
{

void CheckEditorOffers(CheckContext& context, CheckResult& result, const PluginSession& session,
                       const std::vector<std::string>& parameterIds);

} // namespace calvento::host::validate
