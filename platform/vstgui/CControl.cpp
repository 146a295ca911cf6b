/*
 * Keeps a control's value, its edit depth and the value last drawn, and passes events to the
 * listener if there is one. Setting the value neither tells the listener nor asks for a redraw;
 * callers follow it with valueChanged() and invalid().
 */
#include "platform/vstgui/CControl.h"

namespace VSTGUI
{

CControl::CControl(const CRect& size, IControlListener* listener, int32 tag, CBitmap* background)
    : CView(size), mListener(listener), mTag(tag)
{
    setBackground(background);
}

// During the first call getTag() still gives the old tag, during the second the new one.
void CControl::setTag(int32 tag)
{
    if (mListener != nullptr)
    {
        mListener->controlTagWillChange(this);
    }
    mTag = tag;
    if (mListener != nullptr)
    {
        mListener->controlTagDidChange(this);
    }
}

void CControl::setValue(float value)
{
    if (value < mMin)
    {
        value = mMin;
    }
    else if (value > mMax)
    {
        value = mMax;
    }
    mValue = value;
}

void CControl::valueChanged()
{
    if (mListener != nullptr)
    {
        mListener->valueChanged(this);
    }
}

void CControl::beginEdit()
{
    // The depth is counted even without a listener, so begins and ends still pair up.
    if (++mEditDepth == 1 && mListener != nullptr)
    {
        mListener->controlBeginEdit(this);
    }
}

void CControl::endEdit()
{
    // Without this check the depth would fall to -1, and the next beginEdit would reach 0 and go
    // unreported.
    if (mEditDepth == 0)
    {
        return;
    }
    if (--mEditDepth == 0 && mListener != nullptr)
    {
        mListener->controlEndEdit(this);
    }
}

bool CControl::isDirty() const
{
    // A value changed and set back before the next draw counts as clean.
    return mValue != mLastDrawnValue || CView::isDirty();
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    if (!dirty)
    {
        mLastDrawnValue = mValue;
    }
}

void CControl::draw(CDrawContext* context)
{
    CView::draw(context);
}

} // namespace VSTGUI
