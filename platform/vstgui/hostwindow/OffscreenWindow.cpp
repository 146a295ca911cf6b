/*
 * Stands in for a real window by recording requests in memory and answering menus from a queue.
 * Apart from the per-window records, a process-wide set of addresses, guarded by a mutex, is kept
 * up to date by the constructor and destructor and queried by exists.
 */
#include "platform/vstgui/hostwindow/OffscreenWindow.h"

#include "platform/vstgui/hostwindow/HostDrawContext.h"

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
    // Built on first use, so a window created during static initialisation already finds it, and
    // it outlives such a window at exit.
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
    // The answer holds only for the moment of the check, as the lock is released on return.
    return live.addresses.count(pointer) != 0;
}

void OffscreenWindow::invalidRect(const HostRect& rect)
{
    mInvalidRects.push_back(FromHostRect(rect));
}

int32_t OffscreenWindow::popupMenu(int32_t tag, const char* const*, int32_t, int32_t)
{
    mOpenedMenuTags.push_back(tag);
    // The tag is recorded even when no choice is queued. With only 2 queued, the first menu gets 2
    // and the second gets -1.
    if (mMenuChoices.empty())
    {
        return -1;
    }
    const int32 choice = mMenuChoices.front();
    mMenuChoices.pop_front();
    return choice;
}

void OffscreenWindow::startTextEdit(const void* field, int32_t, const char*, const HostRect&)
{
    mEditingField = field;
}

void OffscreenWindow::endTextEdit(const void* field)
{
    if (mEditingField == field)
    {
        mEditingField = nullptr;
    }
}

void OffscreenWindow::forwardKeyToParent(int32_t key)
{
    mForwardedKeys.push_back(key);
}

void OffscreenWindow::setSize(const HostRect& size)
{
    mSize = size;
}

CRect OffscreenWindow::size() const
{
    return FromHostRect(mSize);
}

} // namespace VSTGUI
