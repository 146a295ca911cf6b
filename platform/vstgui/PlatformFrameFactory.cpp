/*
 * Sorts a window pointer by trying a live offscreen address first, then a native window, and
 * otherwise taking it for an IHostWindow.
 */
#include "platform/vstgui/PlatformFrameFactory.h"

#include "platform/vstgui/hostwindow/HostWindowFrame.h"
#include "platform/vstgui/hostwindow/OffscreenWindow.h"

namespace VSTGUI
{

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame& frame, void* systemWindow)
{
    if (systemWindow == nullptr)
    {
        return nullptr;
    }
    if (!OffscreenWindow::exists(systemWindow))
    {
        std::unique_ptr<IPlatformFrame> native;
        if (createNativePlatformFrame(frame, systemWindow, native))
        {
            // May be null: the pointer was a native window but no frame could be made in it.
            // Returning here keeps that handle from being cast to an IHostWindow below.
            return native;
        }
    }
    return std::make_unique<HostWindowFrame>(*static_cast<IHostWindow*>(systemWindow), frame);
}

} // namespace VSTGUI
