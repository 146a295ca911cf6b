/*
 * Shows a tool's stored preset in an option menu, even when the number lies outside the offered
 * entries, and offers mouse events to the host first. An out-of-range number gets one extra entry
 * at the end, and mNotOffered remembers which number it stands for. That field also tells
 * offeredCount to leave the extra entry out, so entry and field must change together.
 */
#include "plugin/editor/DemoGain_MenuVST.h"

#include "plugin/editor/HostFirstMouse.h"

#include <string>

using namespace VSTGUI;

DemoGain_MenuVST::DemoGain_MenuVST(const CRect& size, IControlListener* listener, int32 tag)
    : COptionMenu(size, listener, tag)
{
}

DemoGain_MenuVST::~DemoGain_MenuVST() = default;

void DemoGain_MenuVST::showPreset(int preset)
{
    const int offered = offeredCount();
    if (preset >= 0 && preset < offered)
    {
        if (mNotOffered >= 0)
        {
            // The extra entry comes after the offered ones, so their count is its index: with 20
            // offered, it is entry 20.
            removeEntry(offered);
            mNotOffered = -1;
        }
        setValue(static_cast<float>(preset));
        return;
    }
    // When the same number is shown again, its entry is kept rather than removed and added anew.
    if (mNotOffered != preset)
    {
        if (mNotOffered >= 0)
        {
            removeEntry(offered);
        }
        addEntry((std::to_string(preset) + " (not offered)").c_str());
        mNotOffered = preset;
    }
    setValue(static_cast<float>(offered));
}

int DemoGain_MenuVST::chosenPreset() const
{
    const int index = getCurrentIndex();
    // With 20 offered and 29 stored, index 20 gives 29 while index 4 gives 4.
    return mNotOffered >= 0 && index >= offeredCount() ? mNotOffered : index;
}

CMouseEventResult DemoGain_MenuVST::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    if (HostTakesMouseDown(viewContainer, paramID, state))
        return kMouseEventHandled;
    return COptionMenu::onMouseDown(where, state.buttons);
}

CMouseEventResult DemoGain_MenuVST::onMouseUp(CPoint&, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    return HostTakesMouseUp(viewContainer, paramID, state) ? kMouseEventHandled
                                                           : kMouseEventNotImplemented;
}

CMouseEventResult DemoGain_MenuVST::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    return HostTakesMouseDrag(viewContainer, paramID, buttons, state) ? kMouseEventHandled
                                                                      : kMouseEventNotImplemented;
}
