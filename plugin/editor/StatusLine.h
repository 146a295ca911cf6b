#pragma once

// What the editor's status line says, from the editor's link status and the last render's
// status code.

#include "platform/vstgui/vstgui.h"

#include <string>

constexpr const char kStatusInitText[] = "GUI Init"; // until the first timer call

struct StatusLine
{
    std::string text;
    VSTGUI::CColor colour;
};

// Link status kStatusQueryRunning: "---" in grey, or "Please open Calvento DX app." in red when
// the render code is a failure. kStatusCompanionNotRunning: "Please open Calvento DX app." in
// red; kStatusEditorQueryFailed: "Calvento DX app not installed?" in red, whatever the render
// code. Any other link status: "Unknown error code (<status>)" in grey.
StatusLine ChooseStatusLine(int linkStatus, int renderCode);
