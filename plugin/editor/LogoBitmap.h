#pragma once

// The maker's logo, one bitmap for the whole process: the first editor makes it from the
// library's PNG resource, later editors share it, and it is released when the library is
// unloaded. 80 x 72 pixels: the released frame above the pressed frame. [host UI thread]

#include "platform/vstgui/vstgui.h"

constexpr VSTGUI::int32 kLogoResourceId = 2113;

// Makes the shared bitmap unless it exists (a missing resource gives a 0 x 0 bitmap).
void MakeSharedLogoBitmap();

// The shared bitmap, or null before MakeSharedLogoBitmap. Views that show it hold their own
// reference.
VSTGUI::CBitmap* SharedLogoBitmap();
