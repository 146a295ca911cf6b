#pragma once

// A window without a screen: what a test or the offline host hands a frame as its "native"
// window (an IHostWindow, so that it works across a module boundary). It records what the
// frame asks of a window (redraw rectangles, keys for the parent, the field in text editing,
// the menus opened), answers pop-up menus from a queue of choices set up in advance, and gives
// the window's owner the frame that registered with it. [host UI thread]

#include "platform/vstgui/GuiTypes.h"
#include "platform/vstgui/hostwindow/HostWindow.h"

#include <deque>
#include <vector>

namespace VSTGUI
{

class OffscreenWindow : public IHostWindow
{
public:
    OffscreenWindow();
    virtual ~OffscreenWindow();
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    // The pointer a view container hands the editor as its native window.
    void* systemWindow() { return static_cast<IHostWindow*>(this); }

    // [any thread] Whether pointer is the address of an OffscreenWindow of this module that
    // exists now: how a frame tells this window from a native one without reading through it.
    static bool exists(const void* pointer);

    // The next menu that opens chooses entry index (any number: the menu ignores indices it
    // has no entry for). A menu that opens with no queued choice is dismissed.
    void pushMenuChoice(int32 index) { mMenuChoices.push_back(index); }
    size_t pendingMenuChoices() const { return mMenuChoices.size(); }

    const std::vector<CRect>& invalidRects() const { return mInvalidRects; }
    void clearInvalidRects() { mInvalidRects.clear(); }
    const std::vector<int>& forwardedKeys() const { return mForwardedKeys; }
    // Tags of the menus opened, in order.
    const std::vector<int32>& openedMenuTags() const { return mOpenedMenuTags; }
    // The field in text editing (the token the frame gave), or null.
    const void* editingField() const { return mEditingField; }

    // The frame living in the window, or null.
    IHostFrame* frame() const { return mFrame; }

    void attachFrame(IHostFrame* frame) override { mFrame = frame; }
    void invalidRect(const HostRect& rect) override;
    int32_t popupMenu(int32_t tag, const char* const* entries, int32_t entryCount,
                      int32_t current) override;
    void startTextEdit(const void* field, int32_t tag, const char* text,
                       const HostRect& rect) override;
    void endTextEdit(const void* field) override;
    void forwardKeyToParent(int32_t key) override;
    void setSize(const HostRect& size) override;

    // The frame's last rectangle.
    CRect size() const;

private:
    std::deque<int32> mMenuChoices;
    std::vector<CRect> mInvalidRects;
    std::vector<int> mForwardedKeys;
    std::vector<int32> mOpenedMenuTags;
    const void* mEditingField = nullptr;
    IHostFrame* mFrame = nullptr;
    HostRect mSize{};
};

} // namespace VSTGUI
