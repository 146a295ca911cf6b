#pragma once

// A draw context that paints into an ARGB image held in memory, for pictures of views that
// people can look at (PNG). Native Linux only. [host UI thread]

#include "platform/vstgui/CDrawContext.h"

#include <map>
#include <string>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace VSTGUI
{

class CairoDrawContext : public CDrawContext
{
public:
    // An image of width x height pixels, fully transparent.
    CairoDrawContext(int width, int height);
    ~CairoDrawContext() override;
    CairoDrawContext(const CairoDrawContext&) = delete;
    CairoDrawContext& operator=(const CairoDrawContext&) = delete;

    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void lineTo(const CPoint& point) override;
    void drawString(const char* text, const CRect& rect,
                    CHoriTxtAlign align = kCenterText) override;
    // Decodes the bitmap's PNG bytes once per bitmap (kept for the context's life); a bitmap
    // that does not decode draws nothing.
    void drawBitmap(CBitmap* bitmap, const CRect& dest,
                    const CPoint& offset = CPoint(0, 0)) override;

    // Writes the image as a PNG file; answers whether it was written.
    bool writePng(const std::string& path);

    // Cairo and fontconfig keep every font they looked up for the life of the process. A
    // program that is done drawing (no context left) may drop them, so that a leak checker
    // sees only what the program itself keeps.
    static void releaseFontCaches();

    // The image, for callers that read pixels (owned by the context).
    cairo_surface_t* surface() const { return mSurface; }

private:
    void applyDrawMode();
    cairo_surface_t* decodedBitmap(CBitmap* bitmap);

    cairo_surface_t* mSurface;
    cairo_t* mCairo;
    std::map<CBitmap*, cairo_surface_t*> mDecoded;
};

} // namespace VSTGUI
