#include "platform/vstgui/OffscreenWindow.h"

namespace VSTGUI
{

void OffscreenWindow::invalidRect(const HostRect& rect)
{
    mInvalidRects.emplace_back(rect.left, rect.top, rect.right, rect.bottom);
}

int32_t OffscreenWindow::popupMenu(int32_t tag, const char* const*, int32_t, int32_t)
{
    mOpenedMenuTags.push_back(tag);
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

} // namespace VSTGUI
