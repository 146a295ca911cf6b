#pragma once

// What the offline host reads of an open editor: its views as plain values (copied from the
// frame's description through the window seam), the tool rows found in them, the status line,
// and the layout JSON.

#include "platform/vstgui/GuiTypes.h"

#include <string>
#include <vector>

namespace calvento::host
{

struct EditorView
{
    int index = 0;          // drawing order
    std::string className;  // the view's own class
    std::string kind;       // the toolkit class it is
    std::string identifier; // the parameter a control stands for; empty for none
    VSTGUI::CRect rect;
    bool isControl = false;
    int tag = 0;
    float value = 0;
    float minimum = 0;
    float maximum = 0;
    bool hasText = false;
    std::string text;
    VSTGUI::CFontDesc font;
    VSTGUI::CColor fontColor;
    VSTGUI::CColor backColor;
    VSTGUI::CColor frameColor;
    int align = 0;
    std::vector<std::string> entries;
    double bitmapWidth = 0;
    double bitmapHeight = 0;

    VSTGUI::CPoint centre() const
    {
        return VSTGUI::CPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
    }
};

// One row of a companion tool: its switch, the label with its name, its preset menu if any.
struct ToolRow
{
    int tool = 0; // 1 to 20
    std::string name;
    const EditorView* toolSwitch = nullptr;
    const EditorView* label = nullptr;
    const EditorView* menu = nullptr;
};

struct LayoutDescription
{
    double width = 0;
    double height = 0;
    VSTGUI::CColor background;
    std::vector<EditorView> views;

    // The status line: the text label lowest in the frame; null without labels.
    const EditorView* statusLine() const;
    // The rows whose switch stands for a tool switch parameter, top to bottom; a row's label
    // and menu are the label and menu whose vertical centre lies within the switch's height.
    std::vector<ToolRow> toolRows() const;
    // The frequency-range row: its switch and its two fields (from, to); null when absent.
    const EditorView* rangeSwitch() const;
    std::vector<const EditorView*> rangeFields() const;
};

// The layout as JSON: the frame, the status line, the tool rows and every view.
std::string LayoutDescriptionJson(const LayoutDescription& layout);

} // namespace calvento::host
