#include "platform/vstgui/PlatformFrameFactory.h"

#include "platform/vstgui/win/Win32Frame.h"

namespace VSTGUI
{

// A window handle is told by IsWindow; a child window of it becomes the frame's window.
std::unique_ptr<IPlatformFrame> createNativePlatformFrame(CFrame& frame, void* systemWindow)
{
    HWND parent = static_cast<HWND>(systemWindow);
    if (!IsWindow(parent))
        return nullptr;
    auto platform = std::make_unique<win::Win32Frame>(frame, parent);
    if (platform->window() == nullptr)
        return nullptr;
    return platform;
}

} // namespace VSTGUI
