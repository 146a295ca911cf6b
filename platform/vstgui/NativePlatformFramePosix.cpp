#include "platform/vstgui/PlatformFrameFactory.h"

namespace VSTGUI
{

// No native window on this platform: every window pointer is an OffscreenWindow.
bool createNativePlatformFrame(CFrame&, void*, std::unique_ptr<IPlatformFrame>&)
{
    return false;
}

} // namespace VSTGUI
