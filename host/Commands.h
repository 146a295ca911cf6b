#pragma once

// The commands of calvento-host. Each writes its JSON to standard output and returns the
// program's exit status; on failure `message` says why.

#include "host/cli/CommandLine.h"

#include <string>

namespace calvento::host
{

// Runs any command but Help, loading the plug-in where the command needs it.
int RunCommand(const CommandLine& line, std::string& message);

// The JSON texts, for the commands and their tests.
class PluginSession;
std::string DescribeJson(const PluginSession& session);
int ParamsJson(const PluginSession& session, std::string& json, std::string& message);
int StateShowJson(const std::string& path, std::string& json, std::string& message);

} // namespace calvento::host
