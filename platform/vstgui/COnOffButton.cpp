/*
 * Implements a latching switch: the press only opens an edit, and the release decides whether the
 * value flips. Moves are accepted without effect, so the pointer may leave and return before the
 * release.
 */
#include "platform/vstgui/COnOffButton.h"

namespace VSTGUI
{

COnOffButton::COnOffButton(const CRect& size, IControlListener* listener, int32 tag,
                           CBitmap* background)
    : CControl(size, listener, tag, background)
{
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
    {
        return kMouseEventNotHandled;
    }
    beginEdit();
    return kMouseEventHandled;
}

CMouseEventResult COnOffButton::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventHandled;
}

CMouseEventResult COnOffButton::onMouseUp(CPoint& where, const CButtonState&)
{
    if (!isEditing())
    {
        return kMouseEventHandled;
    }
    // A release outside cancels the click: the edit ends with no change reported.
    if (getViewSize().pointInside(where))
    {
        // Any value other than the exact maximum goes to the maximum; in a range of 0 to 1, 0.5
        // becomes 1, then 0.
        setValueDirect(getValue() == getMax() ? getMin() : getMax());
        invalid();
        valueChanged();
    }
    endEdit();
    return kMouseEventHandled;
}

void COnOffButton::draw(CDrawContext* context)
{
    if (getBackground() != nullptr)
    {
        // The view's height doubles as the frame height, so a view 20 high takes its on frame from
        // 20 down.
        const CCoord frameTop = getValue() == getMax() ? getViewSize().getHeight() : 0;
        context->drawBitmap(getBackground(), getViewSize(), CPoint(0, frameTop));
    }
    setDirty(false);
}

} // namespace VSTGUI
