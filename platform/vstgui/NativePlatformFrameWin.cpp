#include "platform/vstgui/PlatformFrameFactory.h"

#include "platform/vstgui/win/Win32Frame.h"

namespace VSTGUI
{

// A window handle is told by IsWindow; a child window of it becomes the frame's window.
bool createNativePlatformFrame(CFrame& frame, void* systemWindow,
                               std::unique_ptr<IPlatformFrame>& platform)
{
    HWND parent = static_cast<HWND>(systemWindow);
    if (!IsWindow(parent))
        return false;
    auto window = std::make_unique<win::Win32Frame>(frame, parent);
    if (window->window() != nullptr)
        platform = std::move(window);
    return true;
}

} // namespace VSTGUI
