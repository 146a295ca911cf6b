#pragma once

// A draw context that draws nothing and records every call, in order, as plain values, so a
// test can compare what a view drew with an exact expected sequence.

#include "platform/vstgui/CDrawContext.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace VSTGUI
{

// One recorded call. Only the fields that belong to the call's kind are set; the others keep
// their defaults, so two records compare equal exactly when the calls were the same.
struct DrawOp
{
    enum class Kind
    {
        SetFrameColor,
        SetFillColor,
        SetFontColor,
        SetFont,
        SetLineWidth,
        SetDrawMode,
        DrawRect,
        MoveTo,
        LineTo,
        DrawLine,
        DrawString,
        DrawBitmap,
    };

    static DrawOp setFrameColor(const CColor& color);
    static DrawOp setFillColor(const CColor& color);
    static DrawOp setFontColor(const CColor& color);
    static DrawOp setFont(const CFontDesc& font);
    static DrawOp setLineWidth(CCoord width);
    static DrawOp setDrawMode(CDrawMode mode);
    static DrawOp drawRect(const CRect& rect, CDrawStyle style);
    static DrawOp moveTo(const CPoint& point);
    static DrawOp lineTo(const CPoint& point);
    static DrawOp drawLine(const CPoint& start, const CPoint& end);
    static DrawOp drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align);
    // bitmap is kept for comparison only, never dereferenced.
    static DrawOp drawBitmap(const CBitmap* bitmap, const CRect& dest, const CPoint& offset);

    bool operator==(const DrawOp& other) const;
    bool operator!=(const DrawOp& other) const { return !(*this == other); }

    Kind kind = Kind::SetFrameColor;
    CColor color;
    CCoord lineWidth = 0;
    CDrawMode drawMode = kAliasing;
    CDrawStyle style = kDrawStroked;
    CRect rect;
    CPoint point1;
    CPoint point2;
    std::string text;
    CFontDesc font;
    CHoriTxtAlign align = kLeftText;
    const CBitmap* bitmap = nullptr;
};

// Readable form, e.g. "drawRect (0, 0, 540, 240) filled", for test failure messages.
std::string toString(const DrawOp& op);
std::ostream& operator<<(std::ostream& out, const DrawOp& op);

class RecordingDrawContext : public CDrawContext
{
public:
    void setFrameColor(const CColor& color) override;
    void setFillColor(const CColor& color) override;
    void setFontColor(const CColor& color) override;
    void setFont(const CFontDesc& font) override;
    void setLineWidth(CCoord width) override;
    void setDrawMode(CDrawMode mode) override;
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked) override;
    void moveTo(const CPoint& point) override;
    void lineTo(const CPoint& point) override;
    void drawLine(const CPoint& start, const CPoint& end) override;
    void drawString(const char* text, const CRect& rect,
                    CHoriTxtAlign align = kCenterText) override;
    void drawBitmap(CBitmap* bitmap, const CRect& dest,
                    const CPoint& offset = CPoint(0, 0)) override;

    const std::vector<DrawOp>& ops() const { return mOps; }
    void clear() { mOps.clear(); }

private:
    std::vector<DrawOp> mOps;
};

} // namespace VSTGUI
