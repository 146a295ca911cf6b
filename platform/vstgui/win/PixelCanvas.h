#pragma once

// Shapes and pictures written straight into 32-bit BGRA pixels (a DIB section's bits):
// rectangles, lines of any width with butt ends, anti-aliased by covered area or aliased by
// pixel centres, and premultiplied pictures. Colours blend over what is there by their alpha;
// the pixels stay opaque. Coordinates are those of pixel corners: pixel (x, y) covers
// x..x+1, y..y+1. [host UI thread]

#include "platform/vstgui/GuiTypes.h"
#include "platform/vstgui/win/BgraImage.h"

#include <cstdint>

namespace VSTGUI::win
{

class PixelCanvas
{
public:
    // pixels: width * height, rows top to bottom; borrowed.
    PixelCanvas(uint32_t* pixels, int width, int height);

    void fillRect(const CRect& rect, const CColor& color, bool antiAliased);
    // The outline lies inside rect, lineWidth wide.
    void strokeRect(const CRect& rect, CCoord lineWidth, const CColor& color, bool antiAliased);
    void strokeLine(const CPoint& from, const CPoint& to, CCoord lineWidth, const CColor& color,
                    bool antiAliased);
    // The part of image (premultiplied) that starts at offset, into dest.
    void drawImage(const BgraImage& image, const CRect& dest, const CPoint& offset);

private:
    void blend(int x, int y, const CColor& color, double coverage);

    uint32_t* mPixels;
    int mWidth;
    int mHeight;
};

} // namespace VSTGUI::win
