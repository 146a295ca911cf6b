/*
 * Turns the text of the event, tool, band and rate options into values, and carries none of them
 * out. The public parsers take the text apart at its first separator and hand the pieces to the
 * small helpers at the top, which answer only true or false; the public parser then words the
 * message. An output may be partly filled when a parser returns false, so callers must use it only
 * after true.
 */
#include "host/cli/EditorScript.h"

#include "platform/vstgui/GuiTypes.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace calvento::host
{
namespace
{

// The end check refuses trailing text: "12px" stops after the 2. A result out of range sets errno,
// and "inf" parses but fails the finite test.
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so a stale value from
    // an earlier call would refuse a good number.
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseWhole(const std::string& text, long& value)
{
    // strtol itself would skip blanks and take a sign. Asking for a digit first refuses " 5", "+5"
    // and "-5", so an accepted value is never negative.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size();
}

// "X,Y"
bool ParsePoint(const std::string& text, double& x, double& y)
{
    const size_t comma = text.find(',');
    // A second comma lands in the text for y and is refused there: "1,2,3" leaves "2,3", where the
    // number ends before the comma.
    return comma != std::string::npos && ParseNumber(text.substr(0, comma), x) &&
           ParseNumber(text.substr(comma + 1), y);
}

// "right+shift": button and modifier names joined by '+'.
bool ParseButtons(const std::string& text, int& buttons)
{
    struct Name
    {
        const char* name;
        int bit;
    };
    static const Name kNames[] = {
        {"left", VSTGUI::kLButton},  {"middle", VSTGUI::kMButton},  {"right", VSTGUI::kRButton},
        {"shift", VSTGUI::kShift},   {"control", VSTGUI::kControl}, {"ctrl", VSTGUI::kControl},
        {"alt", VSTGUI::kAlt},       {"option", VSTGUI::kAlt},      {"apple", VSTGUI::kApple},
        {"command", VSTGUI::kApple},
    };
    buttons = 0;
    size_t start = 0;
    // The <= gives an empty last word its turn, so "right+" and an empty text are refused as
    // unknown names. For "right" alone, end is 5 and start becomes 6, which ends the loop.
    while (start <= text.size())
    {
        size_t end = text.find('+', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string word = text.substr(start, end - start);
        bool known = false;
        for (const Name& name : kNames)
        {
            if (word == name.name)
            {
                buttons |= name.bit;
                known = true;
            }
        }
        if (!known)
            return false;
        start = end + 1;
    }
    // Modifiers alone mean the left button with them.
    if ((buttons & (VSTGUI::kLButton | VSTGUI::kMButton | VSTGUI::kRButton)) == 0)
        buttons |= VSTGUI::kLButton;
    return true;
}

} // namespace

bool ParseEditorEvent(const std::string& text, EditorEvent& event, std::string& error)
{
    using Kind = EditorEvent::Kind;
    // Clears what an earlier parse left in the event. The source text is kept even when parsing
    // fails.
    event = EditorEvent();
    event.source = text;
    const std::string bad = "--event \"" + text + "\": ";
    const size_t colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const std::string rest = colon == std::string::npos ? "" : text.substr(colon + 1);
    if (name == "timer")
    {
        // Tests the colon and not the rest, since "timer:" also has an empty rest but is refused.
        if (colon != std::string::npos)
        {
            error = bad + "timer takes nothing";
            return false;
        }
        event.kind = Kind::Timer;
        return true;
    }
    if (name == "key")
    {
        long key = 0;
        event.kind = Kind::Key;
        // One character stands for itself, even a digit: "key:5" gives 53, the code of '5', while
        // "key:13" gives 13 and "key:05" gives 5. The unsigned cast keeps bytes above 127 from
        // turning negative.
        if (rest.size() == 1)
            event.key = static_cast<unsigned char>(rest[0]);
        else if (ParseWhole(rest, key) && key <= 0x10FFFF)
            event.key = static_cast<int>(key);
        else
        {
            error = bad + "key needs one character or a key code";
            return false;
        }
        return true;
    }
    struct Named
    {
        const char* name;
        Kind kind;
    };
    static const Named kKinds[] = {{"down", Kind::Down}, {"move", Kind::Move},
                                   {"up", Kind::Up},     {"click", Kind::Click},
                                   {"type", Kind::Type}, {"menu", Kind::Menu}};
    bool known = false;
    for (const Named& k : kKinds)
    {
        if (name == k.name)
        {
            event.kind = k.kind;
            known = true;
        }
    }
    if (!known)
    {
        error = bad + "unknown event; use down, move, up, click, type, menu, key or timer";
        return false;
    }
    // Only the second colon separates the point from the tail, so later ones belong to the text:
    // "type:10,20:a:b" types "a:b" at 10,20.
    const size_t second = rest.find(':');
    if (!ParsePoint(rest.substr(0, second), event.x, event.y))
    {
        error = bad + "needs a point X,Y after \"" + name + ":\"";
        return false;
    }
    const std::string tail = second == std::string::npos ? "" : rest.substr(second + 1);
    if (event.kind == Kind::Type || event.kind == Kind::Menu)
    {
        // Typing an empty text is accepted as long as its colon is there ("type:1,2:"), but a menu
        // entry must have a name.
        if (second == std::string::npos || (event.kind == Kind::Menu && tail.empty()))
        {
            error = bad + name +
                    (event.kind == Kind::Type ? " needs the text: type:X,Y:TEXT"
                                              : " needs the entry: menu:X,Y:ENTRY");
            return false;
        }
        event.text = tail;
        event.buttons = VSTGUI::kLButton;
        return true;
    }
    if (second == std::string::npos)
    {
        event.buttons = VSTGUI::kLButton;
        return true;
    }
    if (!ParseButtons(tail, event.buttons))
    {
        error = bad + "unknown button or modifier in \"" + tail +
                "\"; use left, middle, right, shift, control, alt, apple joined by +";
        return false;
    }
    return true;
}

// Splits at the first '=', so a preset may itself contain one. hasPreset tells "Gain", which is
// accepted without a preset, from "Gain=", which is refused.
bool ParseToolChoice(const std::string& text, ToolChoice& choice, std::string& error)
{
    // Blanks around the name, the '=' and the preset are not part of them ("Gain = -6 dB").
    auto trimmed = [](const std::string& piece)
    {
        const size_t first = piece.find_first_not_of(" \t");
        if (first == std::string::npos)
            return std::string();
        return piece.substr(first, piece.find_last_not_of(" \t") - first + 1);
    };
    choice = ToolChoice();
    const size_t equals = text.find('=');
    choice.name = trimmed(text.substr(0, equals));
    if (equals != std::string::npos)
    {
        choice.hasPreset = true;
        choice.preset = trimmed(text.substr(equals + 1));
    }
    if (choice.name.empty() || (choice.hasPreset && choice.preset.empty()))
    {
        error = "--tool needs NAME or NAME=PRESET, got \"" + text + "\"";
        return false;
    }
    return true;
}

// The given flag is set only once both ends have passed, though low may already be written when
// high fails. The two ends are not compared with each other here.
bool ParseBandChoice(const std::string& text, BandChoice& band, std::string& error)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || !ParseWhole(text.substr(0, colon), band.low) ||
        !ParseWhole(text.substr(colon + 1), band.high) || band.low > 1000000 || band.high > 1000000)
    {
        error = "--band needs LOW:HIGH in whole hertz, got \"" + text + "\"";
        return false;
    }
    band.given = true;
    return true;
}

// The rate is parsed into a local first, so the caller's value stays as it was on failure.
bool ParseSampleRate(const std::string& text, double& rate, std::string& error)
{
    long value = 0;
    if (!ParseWhole(text, value) || value < 1000 || value > 768000)
    {
        error = "--rate needs a sample rate in whole hertz from 1000 to 768000";
        return false;
    }
    rate = static_cast<double>(value);
    return true;
}

} // namespace calvento::host
