#pragma once

// The commands of calvento-host, as the command table names them. Each runner takes the
// command line with its command's options filled, writes what the command shows to standard
// output and returns the program's exit status; on failure `message` says why.

#include "host/cli/CommandLine.h"

#include <string>

namespace calvento::host
{

int RunHelpCommand(const CommandLine& line, std::string& message);
int RunDescribeCommand(const CommandLine& line, std::string& message);
int RunParamsCommand(const CommandLine& line, std::string& message);
int RunRenderCommand(const CommandLine& line, std::string& message);
int RunEditorCommand(const CommandLine& line, std::string& message);
int RunToolsCommand(const CommandLine& line, std::string& message);
int RunStateShowCommand(const CommandLine& line, std::string& message);
int RunValidateCommand(const CommandLine& line, std::string& message);

// The JSON texts, for the commands and their tests.
class PluginSession;
struct LayoutDescription;
std::string DescribeJson(const PluginSession& session);
int ParamsJson(const PluginSession& session, std::string& json, std::string& message);
// With `names`, also "choices": the tools switched on, their presets and the band, named
// from an editor's rows (`names` holds its layout; "named" false when no companion answered).
int StateShowJson(const std::string& path, std::string& json, std::string& message,
                  const LayoutDescription* names = nullptr);

// The tools command: the companion's tools, presets, version and band range as the editor
// shows them, as text or (--json) JSON. kExitError with a message when no companion answers
// (`text` then holds the JSON, with --json, or nothing).
int RunTools(const ToolsOptions& options, PluginSession& session, std::string& text,
             std::string& message);

// What a parameter's normalized value means to a person: "tool 2 on", "band from 200 Hz";
// empty for a parameter without a reading of its own.
std::string ParameterMeaning(const std::string& id, double value);

} // namespace calvento::host
