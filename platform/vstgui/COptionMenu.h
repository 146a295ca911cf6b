#pragma once

// A menu of text entries. The value is the index of the current entry (0 for the first); the
// menu shows that entry's text. A press opens the pop-up through the frame's window.
// [host UI thread]

#include "platform/vstgui/CParamDisplay.h"

#include <string>
#include <vector>

namespace VSTGUI
{

class COptionMenu : public CParamDisplay
{
public:
    COptionMenu(const CRect& size, IControlListener* listener, int32 tag,
                CBitmap* background = nullptr, CBitmap* backgroundWhenClicked = nullptr,
                int32 style = 0);
    ~COptionMenu() override;

    // Inserts the entry at index, or appends it when index is -1 or not below the number of
    // entries. Answers the entry's position. The range becomes 0 to entries - 1.
    int32 addEntry(const char* title, int32 index = -1);
    // Removes the entry at index (nothing for an index with no entry). The range becomes 0
    // to entries - 1, and the current entry stays within it.
    void removeEntry(int32 index);
    int32 getNbEntries() const { return static_cast<int32>(mEntries.size()); }
    // The entry's text; "" for an index with no entry.
    const char* getEntryText(int32 index) const;
    int32 getCurrentIndex() const { return static_cast<int32>(getValue()); }

    // value is taken as an entry index (its whole part); an index with no entry (below 0 or
    // not below the number of entries) leaves the current entry.
    void setValue(float value) override;

    // Left or right button, or kApple: opens the pop-up and, when the window reports a chosen
    // entry, beginEdit, setValue, valueChanged, endEdit. Answers
    // kMouseDownEventHandledButDontNeedMovedOrUpEvents; other presses kMouseEventNotHandled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;

    CBitmap* getBackgroundWhenClicked() const { return mBackgroundWhenClicked; }

protected:
    const char* displayText() const override { return getEntryText(getCurrentIndex()); }

private:
    void popup();

    std::vector<std::string> mEntries;
    CBitmap* mBackgroundWhenClicked;
};

} // namespace VSTGUI
