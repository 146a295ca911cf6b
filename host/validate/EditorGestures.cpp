/*
 * Plays one random user action on an editor and afterwards judges whether the editor and its
 * instance are still in a valid state. PlayRandomGesture takes its choices from the caller's
 * generator and returns a text of what it did, so a failure can name the gesture. EditorHolds
 * changes nothing on purpose and gives the first broken rule as its reason. The two are meant to
 * alternate, since a fault is tied to a gesture only if the state is tested after each one.
 */
#include "host/validate/EditorGestures.h"

#include "platform/vstgui/GuiTypes.h"

#include <cmath>
#include <cstdio>

namespace calvento::host::validate
{
namespace
{

// Both ends are included, and low must not exceed high, so callers picking from a list first make
// sure it is not empty.
int Between(std::mt19937_64& random, int low, int high)
{
    return std::uniform_int_distribution<int>(low, high)(random);
}

std::string Point(double x, double y)
{
    char text[48];
    std::snprintf(text, sizeof text, "%g,%g", x, y);
    return text;
}

int RandomButtons(std::mt19937_64& random)
{
    // Repeated rows act as weights: a plain left click has three chances in nine, and the left
    // button takes part in six of the nine.
    static const int kChoices[] = {
        VSTGUI::kLButton,
        VSTGUI::kLButton,
        VSTGUI::kLButton,
        VSTGUI::kRButton,
        VSTGUI::kMButton,
        VSTGUI::kLButton | VSTGUI::kShift,
        VSTGUI::kLButton | VSTGUI::kControl,
        VSTGUI::kLButton | VSTGUI::kAlt,
        VSTGUI::kRButton | VSTGUI::kApple,
    };
    return kChoices[Between(random, 0, static_cast<int>(std::size(kChoices)) - 1)];
}

std::string ButtonsText(int buttons)
{
    std::string text;
    // The order here is the order in the text, buttons before modifiers, so left with shift reads
    // "left+shift".
    const std::pair<int, const char*> names[] = {
        {VSTGUI::kLButton, "left"}, {VSTGUI::kMButton, "middle"},  {VSTGUI::kRButton, "right"},
        {VSTGUI::kShift, "shift"},  {VSTGUI::kControl, "control"}, {VSTGUI::kAlt, "alt"},
        {VSTGUI::kApple, "apple"},
    };
    for (const auto& [bit, name] : names)
    {
        if ((buttons & bit) != 0)
            text += (text.empty() ? "" : "+") + std::string(name);
    }
    return text;
}

// A point inside `view`, or anywhere in (and a little beyond) the frame.
VSTGUI::CPoint Inside(const EditorView& view, std::mt19937_64& random)
{
    // The upper bound is excluded and the result rounded down, so a view from 10 to 30 gives whole
    // coordinates from 10 to 29.
    std::uniform_real_distribution<double> x(view.rect.left, view.rect.right);
    std::uniform_real_distribution<double> y(view.rect.top, view.rect.bottom);
    return VSTGUI::CPoint(std::floor(x(random)), std::floor(y(random)));
}

VSTGUI::CPoint Anywhere(const LayoutDescription& layout, std::mt19937_64& random)
{
    // The margin of 10 on each side also produces points that miss the frame: a width of 400 gives
    // -10 to 409.
    std::uniform_real_distribution<double> x(-10.0, layout.width + 10.0);
    std::uniform_real_distribution<double> y(-10.0, layout.height + 10.0);
    return VSTGUI::CPoint(std::floor(x(random)), std::floor(y(random)));
}

std::string RandomText(std::mt19937_64& random)
{
    // Eight equally likely forms: plain, negative and decimal numbers, and then input that a
    // number field may not expect, such as nothing, letters, a very long run of digits, an
    // exponent, or a leading space with a unit.
    switch (Between(random, 0, 7))
    {
    case 0:
        return std::to_string(Between(random, 0, 200000));
    case 1:
        return "-" + std::to_string(Between(random, 0, 5000));
    case 2:
        return std::to_string(Between(random, 0, 30000)) + "." +
               std::to_string(Between(random, 0, 99));
    case 3:
        return "";
    case 4:
        return "abc";
    case 5:
        return std::string(static_cast<size_t>(Between(random, 20, 400)), '9');
    case 6:
        return "1e30";
    default:
        return " " + std::to_string(Between(random, 20, 96000)) + "Hz";
    }
}

} // namespace

// Draws a view and a kind of gesture, and carries it out through the editor. Only typing and
// choosing from a menu are handed the error string, and it is not cleared here, so the caller must
// pass it in empty.
std::string PlayRandomGesture(PluginEditor& editor, std::mt19937_64& random, std::string& error)
{
    // The lists below hold pointers into this local copy, so they stay valid while the gesture
    // runs, even if the editor rearranges its views.
    const LayoutDescription layout = editor.layout();
    std::vector<const EditorView*> fields;
    std::vector<const EditorView*> menus;
    for (const EditorView& view : layout.views)
    {
        if (view.kind == "CTextEdit")
            fields.push_back(&view);
        else if (view.kind == "COptionMenu")
            menus.push_back(&view);
    }
    // With no views the range would be 0 to -1, which the distribution does not allow, hence the
    // null.
    const EditorView* view =
        layout.views.empty() ? nullptr
                             : &layout.views[static_cast<size_t>(
                                   Between(random, 0, static_cast<int>(layout.views.size()) - 1))];
    // Of the ten values, 0 to 2 click in a view, 3 drags, 4 types, 5 uses a menu, 6 presses a key
    // and 7 fires the timer. 8 and 9 click anywhere, as does a kind whose view, field or menu does
    // not exist.
    const int kind = Between(random, 0, 9);
    if (kind <= 2 && view != nullptr)
    {
        const VSTGUI::CPoint at = Inside(*view, random);
        const int buttons = RandomButtons(random);
        editor.click(at.x, at.y, buttons);
        return "click:" + Point(at.x, at.y) + ":" + ButtonsText(buttons);
    }
    if (kind == 3 && view != nullptr)
    {
        const VSTGUI::CPoint from = Inside(*view, random);
        const int buttons = RandomButtons(random);
        std::string text = "down:" + Point(from.x, from.y) + ":" + ButtonsText(buttons);
        editor.mouseDown(from.x, from.y, buttons);
        // One to four moves, each with an even chance of staying in the view or going anywhere.
        // The buttons stay the same from press to release.
        for (int moves = Between(random, 1, 4); moves > 0; --moves)
        {
            const VSTGUI::CPoint to =
                Between(random, 0, 1) == 0 ? Inside(*view, random) : Anywhere(layout, random);
            editor.mouseMoved(to.x, to.y, buttons);
            text += " move:" + Point(to.x, to.y);
        }
        const VSTGUI::CPoint end =
            Between(random, 0, 1) == 0 ? Inside(*view, random) : Anywhere(layout, random);
        // The release may fall outside the view where the press began, which tests that a touch is
        // still released then.
        editor.mouseUp(end.x, end.y, buttons);
        return text + " up:" + Point(end.x, end.y);
    }
    if (kind == 4 && !fields.empty())
    {
        const EditorView& field =
            *fields[static_cast<size_t>(Between(random, 0, static_cast<int>(fields.size()) - 1))];
        const VSTGUI::CPoint at = field.centre();
        const std::string text = RandomText(random);
        editor.type(at.x, at.y, text, error);
        // The whole text was typed, but the description keeps just its first 40 characters, as a
        // run of nines can reach 400.
        return "type:" + Point(at.x, at.y) + ":" + text.substr(0, 40);
    }
    if (kind == 5 && !menus.empty())
    {
        const EditorView& menu =
            *menus[static_cast<size_t>(Between(random, 0, static_cast<int>(menus.size()) - 1))];
        const VSTGUI::CPoint at = menu.centre();
        // The range is wider than the menu on purpose: three entries give -1 to 4, so choices
        // outside the list occur too.
        const int entry = Between(random, -1, static_cast<int>(menu.entries.size()) + 1);
        editor.chooseMenuEntry(at.x, at.y, entry, error);
        return "menu:" + Point(at.x, at.y) + ":" + std::to_string(entry);
    }
    if (kind == 6)
    {
        static const int kKeys[] = {'a', 'Z', '0', '9', ' ', '\t', '\r',
                                    27,  8,   127, 37,  38,  39,   40};
        // Half the draws come from the fixed keys, which would rarely turn up among the 65536
        // codes of the other half.
        const int key = Between(random, 0, 1) == 0
                            ? kKeys[Between(random, 0, static_cast<int>(std::size(kKeys)) - 1)]
                            : Between(random, 0, 0xFFFF);
        editor.keyDown(key);
        return "key:" + std::to_string(key);
    }
    if (kind == 7)
    {
        editor.timer();
        return "timer";
    }
    const VSTGUI::CPoint at = Anywhere(layout, random);
    const int buttons = RandomButtons(random);
    editor.click(at.x, at.y, buttons);
    return "click:" + Point(at.x, at.y) + ":" + ButtonsText(buttons);
}

// Checks the frame first, then each view, then the instance's parameters, and returns at the first
// violation. The reason is written only on failure.
bool EditorHolds(const PluginEditor& editor, PluginInstance& instance,
                 const std::vector<std::string>& parameterIds, std::string& reason)
{
    const LayoutDescription layout = editor.layout();
    if (layout.width <= 0 || layout.height <= 0)
    {
        reason = "the editor's frame has no size";
        return false;
    }
    for (const EditorView& view : layout.views)
    {
        const VSTGUI::CRect& r = view.rect;
        // A view may touch the frame's edges and may have no extent. In a frame 400 wide, a right
        // edge of 400 passes and 401 fails.
        if (r.left < 0 || r.top < 0 || r.right > layout.width || r.bottom > layout.height ||
            r.left > r.right || r.top > r.bottom)
        {
            char text[160];
            std::snprintf(text, sizeof text, "(%g, %g, %g, %g) outside the frame of %g x %g",
                          r.left, r.top, r.right, r.bottom, layout.width, layout.height);
            reason =
                "view " + std::to_string(view.index) + " (" + view.className + ") lies at " + text;
            return false;
        }
        // Written as a negated "within range" so that a NaN, for which each comparison is false,
        // fails too.
        if (view.isControl && !(view.value >= view.minimum && view.value <= view.maximum))
        {
            reason = "control " + std::to_string(view.tag) + " (" + view.className + ") holds " +
                     std::to_string(view.value) + ", outside its range " +
                     std::to_string(view.minimum) + " to " + std::to_string(view.maximum);
            return false;
        }
    }
    for (const std::string& id : parameterIds)
    {
        // Starts outside 0 to 1, so a call that writes no value is reported instead of passing.
        double value = -1.0;
        instance.parameters().GetParameterNormalizedValue(id.c_str(), &value);
        if (!(value >= 0.0 && value <= 1.0))
        {
            reason = "parameter \"" + id + "\" holds " + std::to_string(value) + ", outside 0 to 1";
            return false;
        }
        // Zero means that touches and releases balance. A depth of 2 reads as touched 2 more times
        // than released, and -1 as released once more than touched.
        const int depth = instance.host().touchDepth(id);
        if (depth != 0)
        {
            reason =
                "parameter \"" + id + "\" was " +
                (depth > 0 ? "touched " + std::to_string(depth) + " more time(s) than released"
                           : "released " + std::to_string(-depth) + " more time(s) than touched");
            return false;
        }
    }
    return true;
}

} // namespace calvento::host::validate
