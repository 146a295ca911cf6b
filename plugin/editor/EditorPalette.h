#pragma once

// Colours and the font of the editor window.

#include "platform/vstgui/vstgui.h"

constexpr VSTGUI::CColor kEditorDarkGrey(59, 59, 59, 255);     // the window's background
constexpr VSTGUI::CColor kEditorGrey(183, 183, 183, 255);      // labels, status line, outlines
constexpr VSTGUI::CColor kEditorGreen(155, 223, 17, 255);      // preset menus
constexpr VSTGUI::CColor kEditorBlue(102, 153, 213, 255);      // frequency fields, ticks
constexpr VSTGUI::CColor kEditorRed(255, 0, 0, 255);           // status warnings
constexpr VSTGUI::CColor kEditorTransparent(255, 255, 255, 0); // label, menu and field boxes

// Every text of the window: Arial at 18, plain.
inline VSTGUI::CFontDesc EditorFont()
{
    return VSTGUI::CFontDesc("Arial", 18, VSTGUI::kNormalFace);
}
