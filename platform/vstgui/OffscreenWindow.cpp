/*
 * Stands in for a real window by recording requests in lists and answering menus from a queue.
 * Each window also enters its address in a process-wide set on construction and removes it on
 * destruction, under a mutex; exists only looks in that set. The recorded lists themselves have no
 * lock.
 */
#include "platform/vstgui/OffscreenWindow.h"

#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"

#include <mutex>
#include <set>

namespace VSTGUI
{
namespace
{

// The addresses of the windows that exist, so that a frame can tell one from a native window
// handle without reading through the pointer.
struct LiveWindows
{
    std::mutex mutex;
    std::set<const void*> addresses;
};

LiveWindows& liveWindows()
{
    // Built during the first window's constructor at the latest, so it is destroyed after any
    // window of static duration that still has to remove its address.
    static LiveWindows windows;
    return windows;
}

} // namespace

OffscreenWindow::OffscreenWindow()
{
    LiveWindows& live = liveWindows();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.insert(this);
}

OffscreenWindow::~OffscreenWindow()
{
    LiveWindows& live = liveWindows();
    std::lock_guard<std::mutex> lock(live.mutex);
    live.addresses.erase(this);
}

bool OffscreenWindow::exists(const void* pointer)
{
    LiveWindows& live = liveWindows();
    std::lock_guard<std::mutex> lock(live.mutex);
    return live.addresses.count(pointer) != 0;
}

void OffscreenWindow::invalidRect(const CRect& rect)
{
    mInvalidRects.push_back(rect);
}

int32 OffscreenWindow::popupMenu(COptionMenu& menu)
{
    // Recorded even when the menu is then dismissed. With choices 2 and 0 queued, three menus
    // answer 2, 0 and -1.
    mOpenedMenuTags.push_back(menu.getTag());
    if (mMenuChoices.empty())
    {
        return -1;
    }
    const int32 choice = mMenuChoices.front();
    mMenuChoices.pop_front();
    return choice;
}

void OffscreenWindow::startTextEdit(CTextEdit& field)
{
    mEditingField = &field;
}

void OffscreenWindow::endTextEdit(CTextEdit& field)
{
    // A late end from another field must not clear the field that is being edited now.
    if (mEditingField == &field)
    {
        mEditingField = nullptr;
    }
}

void OffscreenWindow::forwardKeyToParent(int key)
{
    mForwardedKeys.push_back(key);
}

void OffscreenWindow::setSize(const CRect& size)
{
    mSize = size;
}

} // namespace VSTGUI
