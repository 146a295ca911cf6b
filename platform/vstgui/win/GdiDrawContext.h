#pragma once

// A draw context on a 32-bit DIB section: shapes and bitmaps go straight into the section's
// pixels (PixelCanvas; anti-aliased when the draw mode says kAntiAliasing), text (UTF-8)
// through GDI's wide-character DrawTextW on the section's device context (transparent
// background, grey-scale smoothing, clipped to its rectangle). Text with
// a colour alpha of 0 is not drawn; other alphas draw the text opaque. [host UI thread]

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/win/BitmapCache.h"
#include "platform/vstgui/win/PixelCanvas.h"

#include <windows.h>

namespace VSTGUI::win
{

class GdiDrawContext : public CDrawContext
{
public:
    // dc: a memory device context with the DIB section selected; pixels: the section's bits
    // (width * height, top row first). Everything is borrowed.
    GdiDrawContext(HDC dc, uint32_t* pixels, int width, int height, BitmapCache& bitmaps);
    // Deselects and deletes the font it made.
    ~GdiDrawContext() override;
    GdiDrawContext(const GdiDrawContext&) = delete;
    GdiDrawContext& operator=(const GdiDrawContext&) = delete;

    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void lineTo(const CPoint& point) override;
    void drawString(const char* text, const CRect& rect,
                    CHoriTxtAlign align = kCenterText) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest,
                    const CPoint& offset = CPoint(0, 0)) override;

    // GDI's pending text is in the pixels after this.
    void flush();

private:
    void selectFont();

    HDC mDc;
    PixelCanvas mCanvas;
    BitmapCache& mBitmaps;
    HFONT mFont = nullptr;
    HGDIOBJ mPreviousFont = nullptr;
    CFontDesc mFontMade;
};

} // namespace VSTGUI::win
