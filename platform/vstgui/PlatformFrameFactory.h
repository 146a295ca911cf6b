#pragma once

// Picks the IPlatformFrame for the window pointer a host hands a frame. [host UI thread]

#include "platform/vstgui/IPlatformFrame.h"

#include <memory>

namespace VSTGUI
{

class CFrame;

// systemWindow is told apart without reading through it first:
// - null: no platform frame; the frame then draws and dispatches events but has no window to
//   redraw, pop up menus, edit text or forward keys in;
// - the address of an OffscreenWindow of this module that exists (OffscreenWindow::exists):
//   that window, as an IHostWindow (HostWindow.h), borrowed: it must outlive the frame;
// - a native window of the platform (createNativePlatformFrame): a frame window in it, or no
//   platform frame when that window cannot be made;
// - anything else is taken for an IHostWindow made by another module (a host program handing
//   its headless window to the plug-in library), which this module's list of windows cannot
//   know; borrowed likewise.
// The platform frame of a host window registers `frame` with the window for as long as it
// lives; a native one keeps it to draw and to hand it the window's events.
std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* systemWindow);

// One per platform. Answers whether systemWindow is a native window of this platform, and
// then sets platform to a frame window in it (null when it cannot be made). Windows: a window
// handle that IsWindow accepts; other platforms have none.
bool createNativePlatformFrame(CFrame& frame, void* systemWindow,
                               std::unique_ptr<IPlatformFrame>& platform);

} // namespace VSTGUI
