#include "platform/vstgui/PlatformFrameFactory.h"

#include "platform/vstgui/OffscreenWindow.h"

namespace VSTGUI
{
namespace
{

// Hands every call on to a window the frame does not own.
class BorrowedPlatformFrame : public IPlatformFrame
{
public:
    explicit BorrowedPlatformFrame(IPlatformFrame& window) : mWindow(window) {}

    void invalidRect(const CRect& rect) override { mWindow.invalidRect(rect); }
    int32 popupMenu(COptionMenu& menu) override { return mWindow.popupMenu(menu); }
    void startTextEdit(CTextEdit& field) override { mWindow.startTextEdit(field); }
    void endTextEdit(CTextEdit& field) override { mWindow.endTextEdit(field); }
    void forwardKeyToParent(int key) override { mWindow.forwardKeyToParent(key); }
    void setSize(const CRect& size) override { mWindow.setSize(size); }

private:
    IPlatformFrame& mWindow;
};

} // namespace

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
            return native;
        }
    }
    return std::make_unique<BorrowedPlatformFrame>(*static_cast<OffscreenWindow*>(systemWindow));
}

} // namespace VSTGUI
