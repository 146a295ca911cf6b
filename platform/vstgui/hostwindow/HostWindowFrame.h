#pragma once

// The frame's side of the window seam (HostWindow.h): the platform frame for a window that
// another module owns. It turns the frame's requests into IHostWindow calls with plain
// arguments, and is itself the IHostFrame the host drives the frame through; it registers with
// the window when made and unregisters when destroyed. [host UI thread]

#include "platform/vstgui/IPlatformFrame.h"
#include "platform/vstgui/hostwindow/HostWindow.h"

namespace VSTGUI
{

class CFrame;
class CTextEdit;

class HostWindowFrame : public IPlatformFrame, public IHostFrame
{
public:
    // Both borrowed; window outlives this object, frame owns it.
    HostWindowFrame(IHostWindow& window, CFrame& frame);
    ~HostWindowFrame() override;
    HostWindowFrame(const HostWindowFrame&) = delete;
    HostWindowFrame& operator=(const HostWindowFrame&) = delete;

    // IPlatformFrame
    void invalidRect(const CRect& rect) override;
    int32 popupMenu(COptionMenu& menu) override;
    void startTextEdit(CTextEdit& field) override;
    void endTextEdit(CTextEdit& field) override;
    void forwardKeyToParent(int key) override;
    void setSize(const CRect& size) override;

    // IHostFrame
    HostRect size() override;
    HostColor backgroundColor() override;
    int32_t mouseDown(double x, double y, int32_t buttons) override;
    int32_t mouseMoved(double x, double y, int32_t buttons) override;
    int32_t mouseUp(double x, double y, int32_t buttons) override;
    int32_t keyDown(int32_t key) override;
    bool commitText(const char* utf8) override;
    bool cancelTextEdit() override;
    void draw(IHostDrawTarget& target) override;
    void describe(IHostViewSink& sink) override;

private:
    IHostWindow& mWindow;
    CFrame& mFrame;
    CTextEdit* mEditingField = nullptr;
};

} // namespace VSTGUI
