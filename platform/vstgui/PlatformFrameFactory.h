#pragma once

// Picks the IPlatformFrame for the window pointer a host hands a frame. [host UI thread]

#include "platform/vstgui/IPlatformFrame.h"

#include <memory>

namespace VSTGUI
{

class CFrame;

// systemWindow is told apart by what it points at, never by reading through it:
// - null: no platform frame; the frame then draws and dispatches events but has no window to
//   redraw, pop up menus, edit text or forward keys in;
// - the address of an OffscreenWindow that exists (OffscreenWindow::exists): that window,
//   borrowed (it must outlive the frame);
// - anything else: a native window of the platform (createNativePlatformFrame), or no
//   platform frame when the platform has none or the pointer is no window of it.
// frame is the frame under construction: the platform frame keeps it to draw and to hand it
// the window's events.
std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* systemWindow);

// One per platform: Windows makes a child window of systemWindow when it is a window handle
// (IsWindow); other platforms answer null.
std::unique_ptr<IPlatformFrame> createNativePlatformFrame(CFrame& frame, void* systemWindow);

} // namespace VSTGUI
