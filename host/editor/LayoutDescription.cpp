/*
 * Finds the parts of the editor a user would recognise in a flat list of views, and writes it all
 * as JSON. Rows are worked out from a view's kind, parameter identifier and position: a view
 * belongs to a switch's row when its vertical centre lies within the switch's height. The lookups
 * return pointers into the layout's own views, so they hold only while that layout lives
 * unchanged. The JSON uses the same lookups for its summary, then lists each view in full.
 */
#include "host/editor/LayoutDescription.h"

#include "host/output/JsonWriter.h"
#include "plugin/protocol/ParameterIds.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace calvento::host
{
namespace
{

double CentreY(const EditorView& view)
{
    return (view.rect.top + view.rect.bottom) / 2;
}

// Both edges count. A switch from 100 to 120 takes in a label from 95 to 115, whose centre is 105,
// but not one from 118 to 130, whose centre is 124.
bool InRowOf(const EditorView& view, const EditorView& rowSwitch)
{
    const double y = CentreY(view);
    return y >= rowSwitch.rect.top && y <= rowSwitch.rect.bottom;
}

// The tool (1 to 20) whose switch parameter is `id`, or 0.
int ToolOfSwitch(const std::string& id)
{
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        if (id == ToolSwitchId(tool))
            return tool;
    }
    return 0;
}

// Whole numbers as integers, others as the shortest decimal.
void Coordinate(JsonWriter& json, double value)
{
    // 12.0 survives the trip through an integer and is written as 12; 12.5 comes back as 12,
    // differs, and is written as a decimal.
    if (value == static_cast<double>(static_cast<int64_t>(value)) && value > -1e15 && value < 1e15)
        json.number(static_cast<int64_t>(value));
    else
        json.number(value);
}

// Written as red, green, blue, alpha. The casts make each channel an int, so that the writer is
// given a number and not a character type.
void Colour(JsonWriter& json, const VSTGUI::CColor& colour)
{
    json.beginArray();
    json.number(static_cast<int>(colour.red)).number(static_cast<int>(colour.green));
    json.number(static_cast<int>(colour.blue)).number(static_cast<int>(colour.alpha));
    json.endArray();
}

// The four numbers are edges in the order left, top, right, bottom, not a position with width and
// height.
void Rect(JsonWriter& json, const VSTGUI::CRect& rect)
{
    json.beginArray();
    Coordinate(json, rect.left);
    Coordinate(json, rect.top);
    Coordinate(json, rect.right);
    Coordinate(json, rect.bottom);
    json.endArray();
}

const char* AlignName(int align)
{
    switch (align)
    {
    case VSTGUI::kLeftText:
        return "left";
    case VSTGUI::kRightText:
        return "right";
    // A value that is neither left nor right is reported as centred.
    default:
        return "center";
    }
}

} // namespace

const EditorView* LayoutDescription::statusLine() const
{
    const EditorView* lowest = nullptr;
    for (const EditorView& view : views)
    {
        // The status line is recognised by position alone: the text label with the greatest top, y
        // growing downwards. Of two labels with the same top the earlier in the list wins, and
        // without a text label the result is null.
        if (view.kind == "CTextLabel" && (lowest == nullptr || view.rect.top > lowest->rect.top))
            lowest = &view;
    }
    return lowest;
}

std::vector<ToolRow> LayoutDescription::toolRows() const
{
    std::vector<ToolRow> rows;
    for (const EditorView& view : views)
    {
        // Buttons for other parameters give 0 just as other kinds of view do, so one test skips
        // both.
        const int tool = view.kind == "COnOffButton" ? ToolOfSwitch(view.identifier) : 0;
        if (tool == 0)
            continue;
        ToolRow row;
        row.tool = tool;
        row.toolSwitch = &view;
        // Searches the whole list for each switch, since a label or menu may stand before or after
        // it. The first label and the first menu in the row win, and a row may end up without
        // either.
        for (const EditorView& other : views)
        {
            if (!InRowOf(other, view))
                continue;
            if (other.kind == "CTextLabel" && row.label == nullptr)
            {
                row.label = &other;
                row.name = other.text;
            }
            else if (other.kind == "COptionMenu" && row.menu == nullptr)
                row.menu = &other;
        }
        rows.push_back(row);
    }
    // Gives the rows from top to bottom as on screen, whatever order the views are listed in. Rows
    // with equal tops have no promised order.
    std::sort(rows.begin(), rows.end(),
              [](const ToolRow& a, const ToolRow& b)
              { return a.toolSwitch->rect.top < b.toolSwitch->rect.top; });
    return rows;
}

const EditorView* LayoutDescription::rangeSwitch() const
{
    for (const EditorView& view : views)
    {
        if (view.kind == "COnOffButton" && view.identifier == kBandSwitchId)
            return &view;
    }
    return nullptr;
}

std::vector<const EditorView*> LayoutDescription::rangeFields() const
{
    std::vector<const EditorView*> fields;
    // The switch's height defines the row, so without it no field can be placed and the list is
    // empty.
    const EditorView* row = rangeSwitch();
    if (row == nullptr)
        return fields;
    for (const EditorView& view : views)
    {
        if (view.kind == "CTextEdit" && InRowOf(view, *row))
            fields.push_back(&view);
    }
    // Left to right as on screen, so a field's position in the result does not depend on the order
    // of the view list.
    std::sort(fields.begin(), fields.end(),
              [](const EditorView* a, const EditorView* b) { return a->rect.left < b->rect.left; });
    return fields;
}

std::string LayoutDescriptionJson(const LayoutDescription& layout)
{
    JsonWriter json;
    json.beginObject();
    json.key("frame").beginObject();
    json.key("width");
    Coordinate(json, layout.width);
    json.key("height");
    Coordinate(json, layout.height);
    json.key("background");
    Colour(json, layout.background);
    json.endObject();

    // The status and the tools summarise views that appear again under "views" with all their
    // details. Without a status line the key is still written, as null.
    json.key("status");
    if (const EditorView* status = layout.statusLine())
    {
        json.beginObject();
        json.key("text").string(status->text);
        json.key("colour");
        Colour(json, status->fontColor);
        json.endObject();
    }
    else
    {
        json.null();
    }

    json.key("tools").beginArray();
    for (const ToolRow& row : layout.toolRows())
    {
        json.beginObject();
        json.key("tool").number(row.tool);
        json.key("name").string(row.name);
        // The switch value becomes a plain yes or no here, with 0.5 itself counting as on; the raw
        // value is under "views".
        json.key("on").boolean(row.toolSwitch->value >= 0.5f);
        json.key("preset");
        // null means that the row has no menu, which differs from a menu showing an empty text.
        if (row.menu != nullptr)
            json.string(row.menu->text);
        else
            json.null();
        json.endObject();
    }
    json.endArray();

    json.key("views").beginArray();
    for (const EditorView& view : layout.views)
    {
        json.beginObject();
        json.key("index").number(view.index);
        json.key("class").string(view.className);
        json.key("kind").string(view.kind);
        json.key("rect");
        Rect(json, view.rect);
        // From here on the keys depend on the view, so a reader has to expect them to be missing:
        // tag, identifier and value range come only with controls, font, colours and alignment
        // only with text.
        if (view.isControl)
        {
            json.key("tag").number(view.tag);
            json.key("identifier").string(view.identifier);
            json.key("value").singleNumber(view.value);
            json.key("min").singleNumber(view.minimum);
            json.key("max").singleNumber(view.maximum);
        }
        if (view.hasText)
        {
            json.key("text").string(view.text);
            json.key("font").beginObject();
            json.key("name").string(view.font.name);
            json.key("size");
            Coordinate(json, view.font.size);
            json.key("style").number(view.font.style);
            json.endObject();
            json.key("fontColour");
            Colour(json, view.fontColor);
            json.key("backColour");
            Colour(json, view.backColor);
            json.key("frameColour");
            Colour(json, view.frameColor);
            json.key("align").string(AlignName(view.align));
        }
        // A menu without entries still gets an empty array, so the key's absence means that the
        // view is no option menu.
        if (view.kind == "COptionMenu")
        {
            json.key("entries").beginArray();
            for (const std::string& entry : view.entries)
                json.string(entry);
            json.endArray();
        }
        // One positive side is enough for the size to be written; a view with neither gets no
        // "bitmap" key.
        if (view.bitmapWidth > 0 || view.bitmapHeight > 0)
        {
            json.key("bitmap").beginArray();
            Coordinate(json, view.bitmapWidth);
            Coordinate(json, view.bitmapHeight);
            json.endArray();
        }
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return json.text();
}

} // namespace calvento::host
