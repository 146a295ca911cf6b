#include "platform/vstgui/PlatformFrameFactory.h"

#include "platform/vstgui/HostWindowFrame.h"

namespace VSTGUI
{

std::unique_ptr<IPlatformFrame> createPlatformFrame(void* systemWindow, CFrame& frame)
{
    if (systemWindow == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<HostWindowFrame>(*static_cast<IHostWindow*>(systemWindow), frame);
}

} // namespace VSTGUI
