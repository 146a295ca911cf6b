#pragma once

// Where the editor's views stand, in frame coordinates (left, top, right, bottom), for n tools.
// Rows are 40 apart: tool i (1 to n) at y(i) = 40 i + 40, the range row two rows below the last
// tool row, the status line two rows below that.

#include "platform/vstgui/vstgui.h"

namespace editor_layout
{

constexpr VSTGUI::CCoord kWidth = 540;
constexpr VSTGUI::CCoord kRowPitch = 40;

constexpr VSTGUI::CCoord Height(int tools)
{
    return kRowPitch * tools + 240;
}
constexpr VSTGUI::CCoord ToolRow(int tool)
{
    return kRowPitch * tool + 40;
}
constexpr VSTGUI::CCoord RangeRow(int tools)
{
    return kRowPitch * tools + 120;
}

inline VSTGUI::CRect Title()
{
    return VSTGUI::CRect(20, 20, 270, 40);
}
// One frame of a w x h two-frame logo, its right edge at 520, reaching H/8 below the title.
inline VSTGUI::CRect Logo(VSTGUI::CCoord w, VSTGUI::CCoord h)
{
    return VSTGUI::CRect(520 - w, 40 - 3 * h / 8, 520, 40 + h / 8);
}
inline VSTGUI::CRect Status(int tools)
{
    return VSTGUI::CRect(20, kRowPitch * tools + 198, 520, kRowPitch * tools + 222);
}

inline VSTGUI::CRect ToolSwitch(int tool)
{
    const VSTGUI::CCoord y = ToolRow(tool);
    return VSTGUI::CRect(40, y, 60, y + 20);
}
inline VSTGUI::CRect ToolName(int tool)
{
    const VSTGUI::CCoord y = ToolRow(tool);
    return VSTGUI::CRect(80, y - 2, 280, y + 22);
}
inline VSTGUI::CRect PresetMenu(int tool)
{
    const VSTGUI::CCoord y = ToolRow(tool);
    return VSTGUI::CRect(300, y - 2, 500, y + 22);
}

inline VSTGUI::CRect RangeSwitch(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(40, r, 60, r + 20);
}
inline VSTGUI::CRect RangeFromLabel(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(80, r - 2, 220, r + 22);
}
inline VSTGUI::CRect MinField(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(240, r - 2, 310, r + 22);
}
inline VSTGUI::CRect MinUp(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(316, r, 326, r + 10);
}
inline VSTGUI::CRect MinDown(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(316, r + 14, 326, r + 24);
}
inline VSTGUI::CRect RangeToLabel(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(346, r - 4, 366, r + 24);
}
inline VSTGUI::CRect MaxField(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(386, r - 4, 456, r + 24);
}
inline VSTGUI::CRect MaxUp(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(462, r, 472, r + 10);
}
inline VSTGUI::CRect MaxDown(int tools)
{
    const VSTGUI::CCoord r = RangeRow(tools);
    return VSTGUI::CRect(462, r + 14, 472, r + 24);
}

} // namespace editor_layout
