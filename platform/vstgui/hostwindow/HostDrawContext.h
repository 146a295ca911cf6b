#pragma once

// The two halves of drawing across the window seam (HostWindow.h): HostDrawContext is the
// frame's side, a draw context whose every shape goes to the host's IHostDrawTarget with its
// whole state; DrawContextTarget is the host's side, an IHostDrawTarget that replays each shape
// on one of the host's own draw contexts (a Cairo picture, a recording, a native window).
// [host UI thread]

#include "platform/vstgui/CDrawContext.h"
#include "platform/vstgui/hostwindow/HostWindow.h"

#include <map>

namespace VSTGUI
{

HostRect ToHostRect(const CRect& rect);
CRect FromHostRect(const HostRect& rect);
HostColor ToHostColor(const CColor& color);
CColor FromHostColor(const HostColor& color);

class HostDrawContext : public CDrawContext
{
public:
    // target is borrowed.
    explicit HostDrawContext(IHostDrawTarget& target) : mTarget(target) {}

    // Filled in the fill colour, then stroked in the frame colour, as the style asks.
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void lineTo(const CPoint& point) override;
    void drawString(const char* text, const CRect& rect,
                    CHoriTxtAlign align = kCenterText) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest,
                    const CPoint& offset = CPoint(0, 0)) override;

private:
    IHostDrawTarget& mTarget;
};

class DrawContextTarget : public IHostDrawTarget
{
public:
    // context is borrowed.
    explicit DrawContextTarget(CDrawContext& context) : mContext(context) {}
    virtual ~DrawContextTarget();
    DrawContextTarget(const DrawContextTarget&) = delete;
    DrawContextTarget& operator=(const DrawContextTarget&) = delete;

    void fillRect(const HostRect& rect, HostColor color) override;
    void strokeRect(const HostRect& rect, HostColor color, double lineWidth,
                    bool antiAlias) override;
    void line(double x0, double y0, double x1, double y1, HostColor color, double lineWidth,
              bool antiAlias) override;
    void text(const char* utf8, const HostRect& rect, const HostFont& font, HostColor color,
              int32_t align) override;
    // The picture becomes a bitmap of this side, made once per distinct PNG bytes.
    void image(const uint8_t* png, size_t size, const HostRect& dest, double offsetX,
               double offsetY) override;

private:
    CDrawContext& mContext;
    std::map<std::string, CBitmap*> mBitmaps;
};

} // namespace VSTGUI
