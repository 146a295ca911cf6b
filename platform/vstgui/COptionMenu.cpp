/*
 * Keeps a list of text entries and stores the current one as an index in the control's float
 * value. Adding and removing entries moves the maximum along with the list. A press runs the
 * platform's pop-up, and a valid choice is then applied as one complete edit.
 */
#include "platform/vstgui/COptionMenu.h"

#include "platform/vstgui/CFrame.h"
#include "platform/vstgui/IPlatformFrame.h"

namespace VSTGUI
{

COptionMenu::COptionMenu(const CRect& size, IControlListener* listener, int32 tag,
                         CBitmap* background, CBitmap* backgroundWhenClicked, int32 style)
    : CParamDisplay(size, listener, tag, background, style),
      mBackgroundWhenClicked(backgroundWhenClicked)
{
    if (mBackgroundWhenClicked != nullptr)
    {
        // Holds a reference of its own, which the destructor gives back.
        mBackgroundWhenClicked->remember();
    }
    setMin(0);
    // Replaces the control's default maximum of 1, as an empty menu has no second index.
    setMax(0);
}

COptionMenu::~COptionMenu()
{
    if (mBackgroundWhenClicked != nullptr)
    {
        mBackgroundWhenClicked->forget();
    }
}

int32 COptionMenu::addEntry(const char* title, int32 index)
{
    const std::string text = title ? title : "";
    int32 position = getNbEntries();
    // With three entries, index 1 inserts at 1, while -1 or 3 appends at 3; the maximum becomes 3
    // either way.
    if (index >= 0 && index < getNbEntries())
    {
        position = index;
        mEntries.insert(mEntries.begin() + position, text);
    }
    else
    {
        mEntries.push_back(text);
    }
    setMax(static_cast<float>(getNbEntries() - 1));
    return position;
}

void COptionMenu::removeEntry(int32 index)
{
    if (index < 0 || index >= getNbEntries())
    {
        return;
    }
    mEntries.erase(mEntries.begin() + index);
    // Stays at 0 for an emptied list, so the maximum never becomes -1.
    const int32 last = getNbEntries() > 0 ? getNbEntries() - 1 : 0;
    setMax(static_cast<float>(last));
    // With three entries and index 2 current, removing one makes last 1 and the index follows to
    // 1.
    if (getCurrentIndex() > last)
    {
        setValueDirect(static_cast<float>(last));
    }
}

const char* COptionMenu::getEntryText(int32 index) const
{
    if (index < 0 || index >= getNbEntries())
    {
        return "";
    }
    // The pointer belongs to the stored string and holds only until the entries change.
    return mEntries[static_cast<size_t>(index)].c_str();
}

void COptionMenu::setValue(float value)
{
    // The negated comparison also rejects NaN. With three entries 2.9 passes and is cut to 2,
    // while 3 is ignored.
    if (!(value >= 0) || value >= static_cast<float>(getNbEntries()))
    {
        return;
    }
    setValueDirect(static_cast<float>(static_cast<int32>(value)));
}

CMouseEventResult COptionMenu::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & (kLButton | kRButton | kApple)))
    {
        return kMouseEventNotHandled;
    }
    popup();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COptionMenu::popup()
{
    CFrame* frame = getFrame();
    IPlatformFrame* platform = frame ? frame->getPlatformFrame() : nullptr;
    if (platform == nullptr)
    {
        return;
    }
    const int32 chosen = platform->popupMenu(*this);
    // Checked here as well as in setValue, which would ignore a bad index silently while the
    // listener still heard of a change.
    if (chosen < 0 || chosen >= getNbEntries())
    {
        return;
    }
    beginEdit();
    setValue(static_cast<float>(chosen));
    // Sent even when the current entry is chosen again.
    valueChanged();
    endEdit();
    invalid();
}

} // namespace VSTGUI
