/*
 * Draws on one block of pixels by two routes: shapes and bitmaps through mCanvas, text through GDI
 * on mDc. GDI may hold text calls back in a batch, so each canvas operation is preceded by flush()
 * to keep the drawing order. Colours, line width, draw mode, font and pen position are read from
 * the CDrawContext base at the moment of drawing.
 */
#include "platform/vstgui/win/GdiDrawContext.h"

#include "platform/vstgui/win/Utf8Text.h"

#include <cmath>

namespace VSTGUI::win
{
namespace
{

LONG pixel(CCoord coordinate)
{
    return static_cast<LONG>(std::lround(coordinate));
}

} // namespace

GdiDrawContext::GdiDrawContext(HDC dc, uint32_t* pixels, int width, int height,
                               BitmapCache& bitmaps)
    : mDc(dc), mCanvas(pixels, width, height), mBitmaps(bitmaps)
{
}

GdiDrawContext::~GdiDrawContext()
{
    flush();
    if (mFont != nullptr)
    {
        // The original font goes back first, because a font must not be deleted while it is
        // selected into a device context.
        SelectObject(mDc, mPreviousFont);
        DeleteObject(mFont);
    }
}

void GdiDrawContext::flush()
{
    GdiFlush();
}

void GdiDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    flush();
    const bool antiAliased = getDrawMode() == kAntiAliasing;
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
        mCanvas.fillRect(rect, getFillColor(), antiAliased);
    // The frame comes after the fill so that it lies on top.
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
        mCanvas.strokeRect(rect, getLineWidth(), getFrameColor(), antiAliased);
}

void GdiDrawContext::lineTo(const CPoint& point)
{
    flush();
    mCanvas.strokeLine(getPenPosition(), point, getLineWidth(), getFrameColor(),
                       getDrawMode() == kAntiAliasing);
    setPenPosition(point);
}

void GdiDrawContext::selectFont()
{
    const CFontDesc& wanted = getFont();
    if (mFont != nullptr && wanted == mFontMade)
        return;
    // A negative height asks GDI for the character height rather than the cell height, so size 12
    // is passed as -12.
    HFONT font = CreateFontA(-static_cast<int>(std::lround(wanted.getSize())), 0, 0, 0,
                             (wanted.getStyle() & kBoldFace) ? FW_BOLD : FW_NORMAL,
                             (wanted.getStyle() & kItalicFace) ? TRUE : FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, wanted.getName());
    // On failure the font selected before stays in use, and the next text tries again.
    if (font == nullptr)
        return;
    // Only the first font replaced belongs to the device context and is kept for the destructor;
    // later ones were made here and are deleted once the new font is selected.
    HGDIOBJ previous = SelectObject(mDc, font);
    if (mFont != nullptr)
        DeleteObject(mFont);
    else
        mPreviousFont = previous;
    mFont = font;
    mFontMade = wanted;
}

void GdiDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align)
{
    const CColor& color = getFontColor();
    if (text == nullptr || text[0] == '\0' || color.alpha == 0)
        return;
    // No flush is needed before text: canvas writes are already in memory.
    selectFont();
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    format |= align == kCenterText ? DT_CENTER : align == kRightText ? DT_RIGHT : DT_LEFT;
    RECT box{pixel(rect.left), pixel(rect.top), pixel(rect.right), pixel(rect.bottom)};
    SetBkMode(mDc, TRANSPARENT);
    SetTextColor(mDc, RGB(color.red, color.green, color.blue));
    const std::wstring wide = wideFromUtf8(text);
    DrawTextW(mDc, wide.c_str(), static_cast<int>(wide.size()), &box, format);
}

void GdiDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset)
{
    if (bitmap == nullptr || dest.isEmpty())
        return;
    const BgraImage* image = mBitmaps.image(bitmap);
    if (image == nullptr)
        return;
    flush();
    mCanvas.drawImage(*image, dest, offset);
}

} // namespace VSTGUI::win
