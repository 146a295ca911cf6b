#include "platform/vstgui/PlatformFrameFactory.h"

namespace VSTGUI
{

// No native window on this platform yet: a pointer that is no OffscreenWindow gives a frame
// without a window.
std::unique_ptr<IPlatformFrame> createNativePlatformFrame(CFrame&, void*)
{
    return nullptr;
}

} // namespace VSTGUI
