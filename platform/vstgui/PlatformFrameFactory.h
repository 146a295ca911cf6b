#pragma once

// Picks the IPlatformFrame for the window pointer a host hands a frame.

#include "platform/vstgui/IPlatformFrame.h"

#include <memory>

namespace VSTGUI
{

// systemWindow is an OffscreenWindow* on every build for now (borrowed: it must outlive the
// frame); null gives no platform frame, and the frame then draws and dispatches events but
// has no window to redraw, pop up menus, edit text or forward keys in.
std::unique_ptr<IPlatformFrame> createPlatformFrame(void* systemWindow);

} // namespace VSTGUI
