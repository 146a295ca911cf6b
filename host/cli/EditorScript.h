#pragma once

// The editor's scripted user actions and tool choices on calvento-host's command line, as
// text and parsed: --event, --tool and --band. See host/README.md for the syntax.

#include <string>
#include <vector>

namespace calvento::host
{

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

// One --event value. False with a one-line message in `error`.
bool ParseEditorEvent(const std::string& text, EditorEvent& event, std::string& error);

// --tool "NAME[=PRESET]": a tool by its name in the editor, and optionally its preset by the
// entry's text.
struct ToolChoice
{
    std::string name;
    std::string preset;
    bool hasPreset = false;
};
bool ParseToolChoice(const std::string& text, ToolChoice& choice, std::string& error);

// --band LOW:HIGH, whole hertz.
struct BandChoice
{
    bool given = false;
    long low = 0;
    long high = 0;
};
bool ParseBandChoice(const std::string& text, BandChoice& band, std::string& error);

// --rate HZ: a sample rate in whole hertz from 1000 to 768000.
bool ParseSampleRate(const std::string& text, double& rate, std::string& error);

} // namespace calvento::host
