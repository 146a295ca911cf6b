/*
 * Converts toolkit drawing into host drawing calls and back again. Going out, a shape reads the
 * colours, line width and drawing mode the context holds at that moment and sends them as
 * arguments, so the receiver needs no earlier call to understand it. Coming in, the same arguments
 * are set on a CDrawContext before the matching toolkit call. That replay leaves the context's
 * colours, line settings and font changed, so whoever shares the context must set its own state
 * again.
 */
#include "platform/vstgui/hostwindow/HostDrawContext.h"

namespace VSTGUI
{

HostRect ToHostRect(const CRect& rect)
{
    HostRect r;
    r.left = rect.left;
    r.top = rect.top;
    r.right = rect.right;
    r.bottom = rect.bottom;
    return r;
}

CRect FromHostRect(const HostRect& rect)
{
    return CRect(rect.left, rect.top, rect.right, rect.bottom);
}

HostColor ToHostColor(const CColor& color)
{
    HostColor c;
    c.red = color.red;
    c.green = color.green;
    c.blue = color.blue;
    c.alpha = color.alpha;
    return c;
}

CColor FromHostColor(const HostColor& color)
{
    return CColor(color.red, color.green, color.blue, color.alpha);
}

void HostDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
    {
        mTarget.fillRect(ToHostRect(rect), ToHostColor(getFillColor()));
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
    {
        // For kDrawFilledAndStroked both branches run, and the outline goes second so that the
        // fill does not cover it.
        mTarget.strokeRect(ToHostRect(rect), ToHostColor(getFrameColor()), getLineWidth(),
                           getDrawMode() == kAntiAliasing);
    }
}

void HostDrawContext::lineTo(const CPoint& point)
{
    const CPoint from = getPenPosition();
    mTarget.line(from.x, from.y, point.x, point.y, ToHostColor(getFrameColor()), getLineWidth(),
                 getDrawMode() == kAntiAliasing);
    // Moving the pen makes calls chain: with the pen at (0,0), lineTo (10,0) and then (10,5) sends
    // the lines (0,0)-(10,0) and (10,0)-(10,5).
    setPenPosition(point);
}

void HostDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align)
{
    if (text == nullptr)
    {
        return;
    }
    HostFont font;
    font.name = getFont().getName();
    font.size = getFont().getSize();
    font.style = getFont().getStyle();
    mTarget.text(text, ToHostRect(rect), font, ToHostColor(getFontColor()), align);
}

void HostDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset)
{
    if (bitmap == nullptr || bitmap->getPngBytes().empty())
    {
        return;
    }
    const std::vector<uint8_t>& bytes = bitmap->getPngBytes();
    mTarget.image(bytes.data(), bytes.size(), ToHostRect(dest), offset.x, offset.y);
}

DrawContextTarget::~DrawContextTarget()
{
    for (auto& entry : mBitmaps)
    {
        // Gives up the reference that new handed this map in image().
        entry.second->forget();
    }
}

void DrawContextTarget::fillRect(const HostRect& rect, HostColor color)
{
    mContext.setFillColor(FromHostColor(color));
    mContext.drawRect(FromHostRect(rect), kDrawFilled);
}

void DrawContextTarget::strokeRect(const HostRect& rect, HostColor color, double lineWidth,
                                   bool antiAlias)
{
    mContext.setFrameColor(FromHostColor(color));
    mContext.setLineWidth(lineWidth);
    mContext.setDrawMode(antiAlias ? kAntiAliasing : kAliasing);
    mContext.drawRect(FromHostRect(rect), kDrawStroked);
}

void DrawContextTarget::line(double x0, double y0, double x1, double y1, HostColor color,
                             double lineWidth, bool antiAlias)
{
    mContext.setFrameColor(FromHostColor(color));
    mContext.setLineWidth(lineWidth);
    mContext.setDrawMode(antiAlias ? kAntiAliasing : kAliasing);
    mContext.drawLine(CPoint(x0, y0), CPoint(x1, y1));
}

void DrawContextTarget::text(const char* utf8, const HostRect& rect, const HostFont& font,
                             HostColor color, int32_t align)
{
    mContext.setFont(CFontDesc(font.name, font.size, font.style));
    mContext.setFontColor(FromHostColor(color));
    mContext.drawString(utf8, FromHostRect(rect), static_cast<CHoriTxtAlign>(align));
}

void DrawContextTarget::image(const uint8_t* png, size_t size, const HostRect& dest, double offsetX,
                              double offsetY)
{
    if (png == nullptr || size == 0)
    {
        return;
    }
    // The key is the picture's content, since the png pointer is valid for the call only and its
    // address may later hold other bytes. The explicit size keeps zero bytes inside the data. Each
    // call copies the whole picture to build the key.
    const std::string key(reinterpret_cast<const char*>(png), size);
    // A reference to the map's slot: unseen bytes insert a null entry, and the assignment below
    // fills it in place. Later calls with equal bytes pass the same CBitmap, so a context that
    // caches by bitmap pointer can reuse its work.
    CBitmap*& bitmap = mBitmaps[key];
    if (bitmap == nullptr)
    {
        bitmap = new CBitmap(png, size);
    }
    mContext.drawBitmap(bitmap, FromHostRect(dest), CPoint(offsetX, offsetY));
}

} // namespace VSTGUI
