/*
 * Rasterizes shapes by visiting the pixels of a bounding box clipped to the canvas, working out
 * how much of each one the shape covers, and passing that share to blend(). Aliased drawing uses
 * the same path with a share of 0 or 1. Pictures bypass blend(): drawImage() composites
 * premultiplied source pixels with integer arithmetic. Both routes write alpha 255.
 */
#include "platform/vstgui/win/PixelCanvas.h"

#include <algorithm>
#include <cmath>

namespace VSTGUI::win
{
namespace
{

// Length of the overlap of [a0, a1) and [b0, b1).
double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

// Share of pixel (x, y) inside rect.
double coverage(const CRect& rect, int x, int y, bool antiAliased)
{
    // The pixel's centre decides, so the result is all or nothing.
    if (!antiAliased)
        return rect.pointInside(CPoint(x + 0.5, y + 0.5)) ? 1.0 : 0.0;
    // The covered area is the product of the overlaps on both axes. With a rect from x = 0.25 to 2
    // that spans the whole row, pixel 0 gets 0.75 and pixel 1 gets 1.
    return overlap(x, x + 1, rect.left, rect.right) * overlap(y, y + 1, rect.top, rect.bottom);
}

// amount must lie in 0..1, which blend() ensures. Half way from 0 to 255 is 127.5 and rounds to
// 128.
uint8_t mix(uint8_t under, uint8_t over, double amount)
{
    return static_cast<uint8_t>(std::lround(under + (over - under) * amount));
}

} // namespace

PixelCanvas::PixelCanvas(uint32_t* pixels, int width, int height)
    : mPixels(pixels), mWidth(width), mHeight(height)
{
}

void PixelCanvas::blend(int x, int y, const CColor& color, double cover)
{
    if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
        return;
    // Coverage and alpha multiply: half a pixel at alpha 128 gives 0.5 * 128 / 255, about 0.25.
    // Zero or negative results leave the pixel untouched.
    const double amount = std::min(1.0, cover) * color.alpha / 255.0;
    if (amount <= 0.0)
        return;
    uint32_t& pixel = mPixels[static_cast<size_t>(y) * mWidth + x];
    pixel =
        bgraPixel(mix(redOf(pixel), color.red, amount), mix(greenOf(pixel), color.green, amount),
                  mix(blueOf(pixel), color.blue, amount));
}

void PixelCanvas::fillRect(const CRect& rect, const CColor& color, bool antiAliased)
{
    // Rounding outwards keeps partly covered edge pixels: 2.3 to 5.1 visits pixels 2 to 5. The
    // clamps keep the loops on the canvas.
    const int left = std::max(0, static_cast<int>(std::floor(rect.left)));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top)));
    const int right = std::min(mWidth, static_cast<int>(std::ceil(rect.right)));
    const int bottom = std::min(mHeight, static_cast<int>(std::ceil(rect.bottom)));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            blend(x, y, color, coverage(rect, x, y, antiAliased));
}

void PixelCanvas::strokeRect(const CRect& rect, CCoord lineWidth, const CColor& color,
                             bool antiAliased)
{
    const CRect inner(rect.left + lineWidth, rect.top + lineWidth, rect.right - lineWidth,
                      rect.bottom - lineWidth);
    const int left = std::max(0, static_cast<int>(std::floor(rect.left)));
    const int top = std::max(0, static_cast<int>(std::floor(rect.top)));
    const int right = std::min(mWidth, static_cast<int>(std::ceil(rect.right)));
    const int bottom = std::min(mHeight, static_cast<int>(std::ceil(rect.bottom)));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            double cover = coverage(rect, x, y, antiAliased);
            // The frame is the outer coverage minus the inner. With a 10 by 10 rect and width 1,
            // an edge pixel gets 1 - 0 and a middle one 1 - 1. If the line is too thick to leave
            // an inside, the whole rect is filled.
            if (!inner.isEmpty())
                cover -= coverage(inner, x, y, antiAliased);
            blend(x, y, color, cover);
        }
}

void PixelCanvas::strokeLine(const CPoint& from, const CPoint& to, CCoord lineWidth,
                             const CColor& color, bool antiAliased)
{
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    const double length = std::sqrt(dx * dx + dy * dy);
    // Too short a line has no usable direction, and the divisions by length below would fail, so
    // nothing is drawn.
    if (length < 1e-9 || lineWidth <= 0)
        return;
    // Along the line (u) and across it (n); the line covers 0..length along, -half..half
    // across.
    const double ux = dx / length;
    const double uy = dy / length;
    const double half = lineWidth / 2;
    // Smoothed coverage reaches half a pixel beyond the line's edges and ends; the extra 1 keeps
    // those pixels inside the box at any angle.
    const double reach = half + 1;
    const int left = std::max(0, static_cast<int>(std::floor(std::min(from.x, to.x) - reach)));
    const int top = std::max(0, static_cast<int>(std::floor(std::min(from.y, to.y) - reach)));
    const int right = std::min(mWidth, static_cast<int>(std::ceil(std::max(from.x, to.x) + reach)));
    const int bottom =
        std::min(mHeight, static_cast<int>(std::ceil(std::max(from.y, to.y) + reach)));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
        {
            // The pixel's centre relative to the start is projected onto the line's direction and
            // its normal, giving a distance along and a signed distance across.
            const double vx = x + 0.5 - from.x;
            const double vy = y + 0.5 - from.y;
            const double along = vx * ux + vy * uy;
            const double across = vx * -uy + vy * ux;
            double cover = 0;
            // Smoothing treats the pixel as a unit square turned with the line, which is exact for
            // horizontal and vertical lines. A width of 1 along y = 5 covers half of rows 4 and 5.
            // Aliased, the half-open range takes just one of the two rows, because their centres
            // lie at -0.5 and 0.5.
            if (antiAliased)
                cover = overlap(across - 0.5, across + 0.5, -half, half) *
                        overlap(along - 0.5, along + 0.5, 0, length);
            else if (across >= -half && across < half && along >= 0 && along < length)
                cover = 1;
            blend(x, y, color, cover);
        }
}

void PixelCanvas::drawImage(const BgraImage& image, const CRect& dest, const CPoint& offset)
{
    // Positions are rounded to whole pixels and the picture is never scaled; dest only places and
    // clips it.
    const int destLeft = static_cast<int>(std::lround(dest.left));
    const int destTop = static_cast<int>(std::lround(dest.top));
    const int offsetX = static_cast<int>(std::lround(offset.x));
    const int offsetY = static_cast<int>(std::lround(offset.y));
    const int left = std::max(0, destLeft);
    const int top = std::max(0, destTop);
    const int right = std::min(mWidth, static_cast<int>(std::lround(dest.right)));
    const int bottom = std::min(mHeight, static_cast<int>(std::lround(dest.bottom)));
    for (int y = top; y < bottom; ++y)
    {
        // With dest.top 10 and offset.y 5, canvas row 12 shows source row 7. Rows and columns
        // outside the picture leave the canvas as it was.
        const int sourceY = y - destTop + offsetY;
        if (sourceY < 0 || sourceY >= image.height)
            continue;
        for (int x = left; x < right; ++x)
        {
            const int sourceX = x - destLeft + offsetX;
            if (sourceX < 0 || sourceX >= image.width)
                continue;
            const uint32_t source = image.at(sourceX, sourceY);
            uint32_t& pixel = mPixels[static_cast<size_t>(y) * mWidth + x];
            // The source colour already carries its alpha, so only the pixel beneath is scaled;
            // adding 127 rounds to nearest. At alpha 128, a channel of 64 over 200 gives 64 + 100
            // = 164. The sum stays within 255 only while no source channel exceeds its alpha.
            const int keep = 255 - alphaOf(source);
            auto over = [keep](uint8_t premultiplied, uint8_t under)
            { return static_cast<uint8_t>(premultiplied + (under * keep + 127) / 255); };
            pixel =
                bgraPixel(over(redOf(source), redOf(pixel)), over(greenOf(source), greenOf(pixel)),
                          over(blueOf(source), blueOf(pixel)));
        }
    }
}

} // namespace VSTGUI::win
