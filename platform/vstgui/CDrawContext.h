#pragma once

// What views draw through. The context keeps the drawing state (colours, font, line width,
// draw mode, pen position); a concrete context puts the shapes somewhere: a recording for
// tests, a Cairo image, a native window. [host UI thread]

#include "platform/vstgui/CBitmap.h"
#include "platform/vstgui/GuiTypes.h"

namespace VSTGUI
{

class CDrawContext
{
public:
    virtual ~CDrawContext() = default;

    virtual void setFrameColor(const CColor& color) { mFrameColor = color; }
    const CColor& getFrameColor() const { return mFrameColor; }
    virtual void setFillColor(const CColor& color) { mFillColor = color; }
    const CColor& getFillColor() const { return mFillColor; }
    virtual void setFontColor(const CColor& color) { mFontColor = color; }
    const CColor& getFontColor() const { return mFontColor; }
    virtual void setFont(const CFontDesc& font) { mFont = font; }
    const CFontDesc& getFont() const { return mFont; }
    virtual void setLineWidth(CCoord width) { mLineWidth = width; }
    CCoord getLineWidth() const { return mLineWidth; }
    virtual void setDrawMode(CDrawMode mode) { mDrawMode = mode; }
    CDrawMode getDrawMode() const { return mDrawMode; }

    // Outline in the frame colour, area in the fill colour, or both.
    virtual void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) = 0;
    // Moves the pen without drawing.
    virtual void moveTo(const CPoint& point) { mPen = point; }
    // A line from the pen to point in the frame colour and line width; the pen ends at point.
    virtual void lineTo(const CPoint& point) = 0;
    // moveTo(start), then lineTo(end): the pen ends at end.
    virtual void drawLine(const CPoint& start, const CPoint& end)
    {
        moveTo(start);
        lineTo(end);
    }
    const CPoint& getPenPosition() const { return mPen; }
    // text (UTF-8; null draws nothing) in the font and font colour, centred vertically in rect
    // and aligned horizontally as asked, clipped to rect: a text too wide for it is cut at its
    // edges (both edges when centred).
    virtual void drawString(const char* text, const CRect& rect,
                            CHoriTxtAlign align = kCenterText) = 0;
    // Copies the part of bitmap that starts at offset into dest.
    virtual void drawBitmap(CBitmap* bitmap, const CRect& dest,
                            const CPoint& offset = CPoint(0, 0)) = 0;

protected:
    void setPenPosition(const CPoint& point) { mPen = point; }

private:
    CColor mFrameColor = kBlackCColor;
    CColor mFillColor = kWhiteCColor;
    CColor mFontColor = kWhiteCColor;
    CFontDesc mFont;
    CCoord mLineWidth = 1;
    CDrawMode mDrawMode = kAliasing;
    CPoint mPen;
};

} // namespace VSTGUI
