#pragma once

// The editor worked as a user works it: tools and presets chosen by name through the rows'
// switches and menus, the band typed into the range fields, scripted events; and the values a
// host sets itself (--set, a saved state).

#include "host/editor/PluginEditor.h"
#include "host/output/ExitStatus.h"

#include <string>
#include <vector>

namespace calvento::host
{

class PluginInstance;

// A user action in the editor (--event).
struct EditorEvent
{
    enum class Kind
    {
        Down,  // mouse press
        Move,  // mouse move
        Up,    // mouse release
        Click, // press and release
        Type,  // click, then the typed text committed in the field opened there
        Menu,  // the entry queued as the choice, then a click on the menu
        Key,   // a key press
        Timer, // one timer call
    };
    Kind kind = Kind::Timer;
    double x = 0;
    double y = 0;
    int buttons = 0;    // toolkit button and modifier bits (VSTGUI::CButton)
    std::string text;   // Type: the text; Menu: the entry's index or its text
    int key = 0;        // Key
    std::string source; // the event as written
};

// A tool by its name in the editor, and optionally its preset by the menu entry's text
// (--tool "NAME[=PRESET]").
struct ToolChoice
{
    std::string name;
    std::string preset;
    bool hasPreset = false;
};

// The band in whole hertz, typed into the range fields (--band LOW:HIGH).
struct BandChoice
{
    bool given = false;
    long low = 0;
    long high = 0;
};

// A parameter's normalized value, set by the host (--set ID=VALUE).
struct ParameterSetting
{
    std::string id;
    double value = 0.0;
};

// What a command asks of the editor, in the order it is applied.
struct EditorChoices
{
    std::string stateFile;                  // --state, on every instance; empty: none
    std::vector<ToolChoice> tools;          // --tool, through the rows' switches and menus
    BandChoice band;                        // --band, through the range fields and switch
    std::vector<ParameterSetting> settings; // --set, on every instance, after the editor's
    std::vector<EditorEvent> events;        // --event, last
};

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

} // namespace calvento::host
