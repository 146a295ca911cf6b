#pragma once

// The editor as a user works it: tools and band chosen by name through the controls, scripted
// events, and the editor command that shows the result as layout JSON and a picture.

#include "host/cli/CommandLine.h"
#include "host/driver/PluginSession.h"
#include "host/editor/PluginEditor.h"
#include "plugin/protocol/CompanionAddress.h"

#include <string>

namespace calvento::host
{

// For each choice: finds the tool's row by its name, clicks its switch when it is off, and
// picks the preset from its menu by the entry's text; then, for a given band, types LOW and
// HIGH into the range fields and switches the range on. kExitUsage with a message naming the
// choices the editor offered for an unknown tool or preset, or a band it would not keep;
// kExitError when no companion answered the editor (it then offers nothing); otherwise
// kExitOk.
int ApplyEditorChoices(PluginEditor& editor, const std::vector<ToolChoice>& tools,
                       const BandChoice& band, std::string& message);

// Plays the events in order. kExitUsage with a message for a type or menu event that finds no
// field or menu (or no such entry) at its point; otherwise kExitOk.
int PlayEditorEvents(PluginEditor& editor, const std::vector<EditorEvent>& events,
                     std::string& message);

// The editor command: one instance at --rate, --state, the editor opened, --tool and --band,
// --set, the events; then the layout JSON into `json` with --layout - (or the --layout file),
// the picture and the saved state.
int RunEditor(const CommandLine& line, PluginSession& session, std::string& json,
              std::string& message);

// True when the editor lists the companion's tools: the companion answered its query.
bool CompanionAnswered(const LayoutDescription& layout);

// "no companion application answers on localhost port 51121 (...)", with how long the editor
// waited when that was noticeable and what its status line says.
std::string NoCompanionMessage(const PluginEditor& editor);

// --set values in order through the host. kExitUsage for an unknown identifier, naming the
// identifiers close to it.
int ApplySettings(PluginInstance& instance, const std::vector<ParameterSetting>& settings,
                  std::string& message);

// --state into the instance. kExitError with a message when it cannot be read or is refused.
int RestoreState(PluginInstance& instance, const std::string& path, std::string& message);

// Writes the picture when the command line asks for one; where this build draws none, says so
// on standard error and succeeds.
int WriteRequestedPicture(const PluginEditor& editor, const std::string& path,
                          std::string& message);

} // namespace calvento::host
