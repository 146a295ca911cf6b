#include "platform/vstgui/OffscreenWindow.h"

#include "platform/vstgui/COptionMenu.h"
#include "platform/vstgui/CTextEdit.h"

namespace VSTGUI
{

void OffscreenWindow::invalidRect(const CRect& rect)
{
    mInvalidRects.push_back(rect);
}

int32 OffscreenWindow::popupMenu(COptionMenu& menu)
{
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
    if (mEditingField == &field)
    {
        mEditingField = nullptr;
    }
}

void OffscreenWindow::forwardKeyToParent(int key)
{
    mForwardedKeys.push_back(key);
}

} // namespace VSTGUI
