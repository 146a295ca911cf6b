/*
 * Draws the toolkit's shapes, text and bitmaps with cairo into an ARGB image in memory, which
 * writePng can save. Colours, line width, font, pen position and draw mode are kept by the base
 * context and handed to cairo at each drawing call, so changing them costs nothing by itself.
 * Bitmaps are decoded from their PNG bytes at first use and then kept in mDecoded until the
 * context is destroyed.
 */
#include "platform/vstgui/cairo/CairoDrawContext.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cstring>

namespace VSTGUI
{
namespace
{

void setSourceColor(cairo_t* cr, const CColor& color)
{
    // Maps 0 to 255 onto 0.0 to 1.0. The colour parts are passed without being multiplied by
    // alpha, as cairo expects.
    cairo_set_source_rgba(cr, color.red / 255.0, color.green / 255.0, color.blue / 255.0,
                          color.alpha / 255.0);
}

struct PngReader
{
    const std::vector<uint8_t>* bytes;
    size_t position;
};

cairo_status_t readPngBytes(void* closure, unsigned char* data, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    // position never passes the size, so the subtraction cannot wrap. With 100 bytes, position 90
    // and a request for 20, only 10 are left and the read fails instead of running past the end.
    if (reader->bytes->size() - reader->position < length)
    {
        return CAIRO_STATUS_READ_ERROR;
    }
    std::memcpy(data, reader->bytes->data() + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

CairoDrawContext::CairoDrawContext(int width, int height)
    : mSurface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      mCairo(cairo_create(mSurface))
{
}

CairoDrawContext::~CairoDrawContext()
{
    for (auto& entry : mDecoded)
    {
        // A bitmap that could not be decoded has a null surface but still holds a reference, so
        // forget runs for each entry.
        if (entry.second != nullptr)
        {
            cairo_surface_destroy(entry.second);
        }
        entry.first->forget();
    }
    cairo_destroy(mCairo);
    cairo_surface_destroy(mSurface);
}

void CairoDrawContext::applyDrawMode()
{
    // Set anew for each rectangle and line, because drawString switches the context to default
    // antialiasing whatever the draw mode is.
    cairo_set_antialias(mCairo, getDrawMode() == kAntiAliasing ? CAIRO_ANTIALIAS_DEFAULT
                                                               : CAIRO_ANTIALIAS_NONE);
}

void CairoDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    applyDrawMode();
    // The fill comes first so that the outline lies on top of it.
    if (style == kDrawFilled || style == kDrawFilledAndStroked)
    {
        cairo_rectangle(mCairo, rect.left, rect.top, rect.getWidth(), rect.getHeight());
        setSourceColor(mCairo, getFillColor());
        cairo_fill(mCairo);
    }
    if (style == kDrawStroked || style == kDrawFilledAndStroked)
    {
        // The outline stays inside the rectangle.
        const CCoord half = getLineWidth() / 2;
        // Cairo centres a stroke on its path, so the path moves inwards by half the line width.
        // For a 100 by 20 rectangle at 0, 0 and width 1 it starts at 0.5, 0.5 and measures 99 by
        // 19, and the stroke ends exactly at the borders.
        cairo_rectangle(mCairo, rect.left + half, rect.top + half, rect.getWidth() - 2 * half,
                        rect.getHeight() - 2 * half);
        setSourceColor(mCairo, getFrameColor());
        cairo_set_line_width(mCairo, getLineWidth());
        cairo_stroke(mCairo);
    }
}

void CairoDrawContext::lineTo(const CPoint& point)
{
    applyDrawMode();
    const CPoint& from = getPenPosition();
    cairo_move_to(mCairo, from.x, from.y);
    cairo_line_to(mCairo, point.x, point.y);
    setSourceColor(mCairo, getFrameColor());
    cairo_set_line_width(mCairo, getLineWidth());
    cairo_stroke(mCairo);
    // The end becomes the next start, so successive calls draw a connected line.
    setPenPosition(point);
}

void CairoDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align)
{
    if (text == nullptr || text[0] == '\0')
    {
        return;
    }
    const CFontDesc& font = getFont();
    cairo_select_font_face(
        mCairo, font.getName(),
        (font.getStyle() & kItalicFace) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        (font.getStyle() & kBoldFace) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(mCairo, font.getSize());
    cairo_set_antialias(mCairo, CAIRO_ANTIALIAS_DEFAULT);

    cairo_font_extents_t fontExtents;
    cairo_font_extents(mCairo, &fontExtents);
    cairo_text_extents_t textExtents;
    cairo_text_extents(mCairo, text, &textExtents);

    CCoord x = rect.left;
    if (align == kCenterText)
    {
        // A 40 wide text in a rectangle from 0 to 100 starts at 30. A text wider than the
        // rectangle starts left of it and is cut on both sides.
        x = rect.left + (rect.getWidth() - textExtents.x_advance) / 2;
    }
    else if (align == kRightText)
    {
        x = rect.right - textExtents.x_advance;
    }
    // Centres the font's full height, not this text's, so different texts share a baseline. Height
    // 20, ascent 11 and descent 3 put it 14 below the top: the font spans 3 to 17.
    const CCoord baseline =
        rect.top + (rect.getHeight() + fontExtents.ascent - fontExtents.descent) / 2;

    // The text stays inside its rectangle, as a window's text drawing keeps it.
    cairo_save(mCairo);
    cairo_rectangle(mCairo, rect.left, rect.top, rect.getWidth(), rect.getHeight());
    cairo_clip(mCairo);
    setSourceColor(mCairo, getFontColor());
    cairo_move_to(mCairo, x, baseline);
    cairo_show_text(mCairo, text);
    // cairo_restore does not bring back the path, so the current point left by cairo_show_text is
    // cleared here.
    cairo_new_path(mCairo);
    cairo_restore(mCairo);
}

cairo_surface_t* CairoDrawContext::decodedBitmap(CBitmap* bitmap)
{
    auto found = mDecoded.find(bitmap);
    if (found != mDecoded.end())
    {
        return found->second;
    }
    PngReader reader{&bitmap->getPngBytes(), 0};
    cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPngBytes, &reader);
    // Cairo reports a failure through the status of a non-null surface, which still has to be
    // destroyed. The null stored instead keeps a broken PNG from being decoded again at every
    // draw.
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy(image);
        image = nullptr;
    }
    // The cache holds a reference so that the key stays this bitmap.
    bitmap->remember();
    mDecoded.emplace(bitmap, image);
    return image;
}

void CairoDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset)
{
    if (bitmap == nullptr || dest.isEmpty())
    {
        return;
    }
    cairo_surface_t* image = decodedBitmap(bitmap);
    if (image == nullptr)
    {
        return;
    }
    cairo_save(mCairo);
    cairo_rectangle(mCairo, dest.left, dest.top, dest.getWidth(), dest.getHeight());
    cairo_clip(mCairo);
    // Places the image so that its point offset lands on the top left corner of dest: with
    // dest.left 10 and offset.x 64 the image starts at -54 and its column 64 appears at 10. The
    // image is not scaled; the clip cuts off the rest.
    cairo_set_source_surface(mCairo, image, dest.left - offset.x, dest.top - offset.y);
    cairo_paint(mCairo);
    cairo_restore(mCairo);
}

bool CairoDrawContext::writePng(const std::string& path)
{
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

void CairoDrawContext::releaseFontCaches()
{
    // Cairo's caches hold fontconfig objects and must go before FcFini. No cairo object may be
    // alive at this point, so every context has to be destroyed first.
    cairo_debug_reset_static_data();
    FcFini();
}

} // namespace VSTGUI
