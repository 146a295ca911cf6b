/*
 * Implements a momentary button on top of the control's edit state: the press opens an edit, moves
 * set the value by pointer position, and the release reports and resets it. isEditing() stands for
 * "pressed" throughout, so moves and releases without a press change nothing.
 */
#include "platform/vstgui/CKickButton.h"

namespace VSTGUI
{

CKickButton::CKickButton(const CRect& size, IControlListener* listener, int32 tag,
                         CCoord heightOfOneImage, CBitmap* background, const CPoint& offset)
    : CControl(size, listener, tag, background), mHeightOfOneImage(heightOfOneImage),
      mOffset(offset)
{
}

CMouseEventResult CKickButton::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
    {
        return kMouseEventNotHandled;
    }
    beginEdit();
    // Shows the pressed frame at once; the handled answer makes CFrame send the later moves and
    // the release here.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState&)
{
    if (!isEditing())
    {
        return kMouseEventNotHandled;
    }
    const CRect& size = getViewSize();
    const bool inside = where.x >= size.left && where.x <= size.right && where.y >= size.top &&
                        where.y <= size.bottom;
    setValueDirect(inside ? getMax() : getMin());
    // Compares with the value last drawn, so moves that stay inside or stay outside ask for no
    // redraw.
    if (isDirty())
    {
        invalid();
    }
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    if (isEditing())
    {
        // With a range of 0 to 1, a release inside reports 1 and then 0, a release outside only 0.
        if (getValue() > 0)
        {
            valueChanged();
        }
        // Reset and reported before endEdit, so the listener gets both values within the edit.
        setValueDirect(getMin());
        valueChanged();
        if (isDirty())
        {
            invalid();
        }
        endEdit();
    }
    return kMouseEventHandled;
}

void CKickButton::draw(CDrawContext* context)
{
    if (getBackground() != nullptr)
    {
        // With an image height of 20 and offset y of 5, the released frame starts at 5 and the
        // pressed one at 25.
        const CCoord frameTop = mOffset.y + (getValue() == getMax() ? mHeightOfOneImage : 0);
        context->drawBitmap(getBackground(), getViewSize(), CPoint(mOffset.x, frameTop));
    }
    setDirty(false);
}

} // namespace VSTGUI
