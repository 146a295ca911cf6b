/*
 * Turns two status codes into one text and colour; the link status decides first, and the render
 * code counts only while the link status is kStatusQueryRunning.
 */
#include "plugin/editor/StatusLine.h"

#include "plugin/editor/EditorPalette.h"
#include "plugin/protocol/StatusCodes.h"

#include <cstdio>

namespace
{

constexpr const char kNoFailureText[] = "---";
constexpr const char kOpenCompanionText[] = "Please open Calvento DX app.";
constexpr const char kNotInstalledText[] = "Calvento DX app not installed?";

} // namespace

StatusLine ChooseStatusLine(int linkStatus, int renderCode)
{
    switch (linkStatus)
    {
    case calvento::kStatusQueryRunning:
        if (calvento::IsFailureStatus(renderCode))
            return {kOpenCompanionText, kEditorRed};
        return {kNoFailureText, kEditorGrey};
    case calvento::kStatusCompanionNotRunning:
        return {kOpenCompanionText, kEditorRed};
    case calvento::kStatusEditorQueryFailed:
        return {kNotInstalledText, kEditorRed};
    default:
        break;
    }
    // 20 characters of text, up to 11 for a 32-bit number, the bracket and the terminator make 33
    // at most.
    char text[48];
    std::snprintf(text, sizeof text, "Unknown error code (%i)", linkStatus);
    return {text, kEditorGrey};
}
