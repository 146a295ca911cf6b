#pragma once

// Picks the IPlatformFrame for the window pointer a host hands a frame.

#include "platform/vstgui/IPlatformFrame.h"

#include <memory>

namespace VSTGUI
{

class CFrame;

// systemWindow is an IHostWindow* (HostWindow.h; for example an OffscreenWindow's
// systemWindow()) on every build for now, borrowed: it must outlive the frame. The platform
// frame registers `frame` with the window for as long as it lives. Null gives no platform
// frame, and the frame then draws and dispatches events but has no window to redraw, pop up
// menus, edit text or forward keys in.
std::unique_ptr<IPlatformFrame> createPlatformFrame(void* systemWindow, CFrame& frame);

} // namespace VSTGUI
