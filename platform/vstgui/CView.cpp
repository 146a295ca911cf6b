/*
 * Supplies the default behaviour of a view: it draws its background, declines mouse and key
 * events, and passes redraw requests to its frame. Without a frame, invalid only sets the dirty
 * mark.
 */
#include "platform/vstgui/CView.h"

#include "platform/vstgui/CFrame.h"

namespace VSTGUI
{

CView::CView(const CRect& size) : mViewSize(size) {}

CView::~CView()
{
    setBackground(nullptr);
}

void CView::setViewSize(const CRect& rect, bool invalidate)
{
    // The old rectangle must be reported before mViewSize is overwritten, or the place the view
    // moved away from would keep its old picture. An unchanged rectangle is reported once, by
    // invalid below.
    if (invalidate && mFrame != nullptr && rect != mViewSize)
    {
        mFrame->invalidRect(mViewSize);
    }
    mViewSize = rect;
    if (invalidate)
    {
        invalid();
    }
}

void CView::draw(CDrawContext* context)
{
    if (mBackground != nullptr)
    {
        context->drawBitmap(mBackground, mViewSize, CPoint(0, 0));
    }
    setDirty(false);
}

CMouseEventResult CView::onMouseDown(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseUp(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

CMouseEventResult CView::onMouseMoved(CPoint&, const CButtonState&)
{
    return kMouseEventNotImplemented;
}

int32 CView::onKeyDown(int)
{
    return kKeyNotTaken;
}

void CView::invalid()
{
    setDirty(true);
    if (mFrame != nullptr)
    {
        mFrame->invalidRect(mViewSize);
    }
}

void CView::setBackground(CBitmap* background)
{
    if (background == mBackground)
    {
        return;
    }
    // The new reference is taken before the old one is dropped; null on either side just skips its
    // step.
    if (background != nullptr)
    {
        background->remember();
    }
    if (mBackground != nullptr)
    {
        mBackground->forget();
    }
    mBackground = background;
}

} // namespace VSTGUI
