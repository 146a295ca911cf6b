#pragma once

// A window without a screen: what a test or the offline host hands a frame as its "native"
// window. It records what the frame asks of a window (redraw rectangles, keys for the parent,
// the field in text editing, the menus opened) and answers pop-up menus from a queue of
// choices set up in advance. [host UI thread]

#include "platform/vstgui/IPlatformFrame.h"

#include <deque>
#include <vector>

namespace VSTGUI
{

class OffscreenWindow : public IPlatformFrame
{
public:
    OffscreenWindow();
    ~OffscreenWindow() override;
    OffscreenWindow(const OffscreenWindow&) = delete;
    OffscreenWindow& operator=(const OffscreenWindow&) = delete;

    // [any thread] Whether pointer is the address of an OffscreenWindow that exists now: how
    // createPlatformFrame tells this window from a native one.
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
    // The field in text editing, or null.
    CTextEdit* editingField() const { return mEditingField; }
    // The frame's last rectangle.
    const CRect& size() const { return mSize; }

    void invalidRect(const CRect& rect) override;
    int32 popupMenu(COptionMenu& menu) override;
    void startTextEdit(CTextEdit& field) override;
    void endTextEdit(CTextEdit& field) override;
    void forwardKeyToParent(int key) override;
    void setSize(const CRect& size) override;

private:
    std::deque<int32> mMenuChoices;
    std::vector<CRect> mInvalidRects;
    std::vector<int> mForwardedKeys;
    std::vector<int32> mOpenedMenuTags;
    CTextEdit* mEditingField = nullptr;
    CRect mSize;
};

} // namespace VSTGUI
