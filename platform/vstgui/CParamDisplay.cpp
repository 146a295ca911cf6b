/*
 * Paints a text over a bitmap or a filled rectangle, with an optional outline. The setters store
 * one look value each and mark the control dirty, even when the value is unchanged; they do not
 * ask the window for a redraw themselves. A later draw reads the stored values, takes the text
 * from displayText and marks the control clean again.
 */
#include "platform/vstgui/CParamDisplay.h"

namespace VSTGUI
{

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, int32 style)
    : CParamDisplay(size, nullptr, 0, background, style)
{
}

CParamDisplay::CParamDisplay(const CRect& size, IControlListener* listener, int32 tag,
                             CBitmap* background, int32 style)
    : CControl(size, listener, tag, background), mStyle(style)
{
}

void CParamDisplay::setFont(const CFontDesc& font)
{
    mFont = font;
    setDirty(true);
}

void CParamDisplay::setFontColor(const CColor& color)
{
    mFontColor = color;
    setDirty(true);
}

void CParamDisplay::setBackColor(const CColor& color)
{
    mBackColor = color;
    setDirty(true);
}

void CParamDisplay::setFrameColor(const CColor& color)
{
    mFrameColor = color;
    setDirty(true);
}

void CParamDisplay::setHoriAlign(CHoriTxtAlign align)
{
    mHoriAlign = align;
    setDirty(true);
}

void CParamDisplay::draw(CDrawContext* context)
{
    const CRect& size = getViewSize();
    if (getBackground() != nullptr)
    {
        context->drawBitmap(getBackground(), size, CPoint(0, 0));
    }
    else if (mBackColor.alpha > 0)
    {
        // With the default colours both alphas are 255, so box and outline are painted; with
        // kTransparentCColor (alpha 0) both steps are skipped and whatever lies beneath stays
        // visible.
        context->setFillColor(mBackColor);
        context->drawRect(size, kDrawFilled);
    }
    if (mFrameColor.alpha > 0)
    {
        context->setFrameColor(mFrameColor);
        context->setLineWidth(1);
        context->drawRect(size, kDrawStroked);
    }
    // Virtual: the base answers an empty string, so text appears only when a subclass supplies it.
    const char* text = displayText();
    if (text != nullptr && text[0] != '\0')
    {
        context->setFont(mFont);
        context->setFontColor(mFontColor);
        context->drawString(text, size, mHoriAlign);
    }
    setDirty(false);
}

} // namespace VSTGUI
