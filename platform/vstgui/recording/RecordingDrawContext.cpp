/*
 * Turns drawing calls into DrawOp values and DrawOp values into text. Each RecordingDrawContext
 * method builds its record with the DrawOp factory of the same name and appends it to mOps, so the
 * vector keeps call order. State setters and pen moves also update the CDrawContext base, so code
 * that reads the state back while drawing sees current values. Expected sequences built with the
 * same factories can be compared through operator==, and toString gives the readable form of a
 * mismatch.
 */
#include "platform/vstgui/recording/RecordingDrawContext.h"

#include <ostream>
#include <sstream>

namespace VSTGUI
{
namespace
{

// Starts every factory from a default-constructed record. Fields a factory leaves alone therefore
// hold the same values in all records of that kind, which operator== relies on.
DrawOp opOfKind(DrawOp::Kind kind)
{
    DrawOp op;
    op.kind = kind;
    return op;
}

const char* kindName(DrawOp::Kind kind)
{
    switch (kind)
    {
    case DrawOp::Kind::SetFrameColor:
        return "setFrameColor";
    case DrawOp::Kind::SetFillColor:
        return "setFillColor";
    case DrawOp::Kind::SetFontColor:
        return "setFontColor";
    case DrawOp::Kind::SetFont:
        return "setFont";
    case DrawOp::Kind::SetLineWidth:
        return "setLineWidth";
    case DrawOp::Kind::SetDrawMode:
        return "setDrawMode";
    case DrawOp::Kind::DrawRect:
        return "drawRect";
    case DrawOp::Kind::MoveTo:
        return "moveTo";
    case DrawOp::Kind::LineTo:
        return "lineTo";
    case DrawOp::Kind::DrawLine:
        return "drawLine";
    case DrawOp::Kind::DrawString:
        return "drawString";
    case DrawOp::Kind::DrawBitmap:
        return "drawBitmap";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "?";
}

std::ostream& operator<<(std::ostream& out, const CColor& c)
{
    // The int casts print the channels as numbers; a byte-sized channel would be streamed as a
    // character.
    return out << "(" << int(c.red) << ", " << int(c.green) << ", " << int(c.blue) << ", "
               << int(c.alpha) << ")";
}

std::ostream& operator<<(std::ostream& out, const CRect& r)
{
    return out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

std::ostream& operator<<(std::ostream& out, const CPoint& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

} // namespace

DrawOp DrawOp::setFrameColor(const CColor& color)
{
    DrawOp op = opOfKind(Kind::SetFrameColor);
    op.color = color;
    return op;
}

DrawOp DrawOp::setFillColor(const CColor& color)
{
    DrawOp op = opOfKind(Kind::SetFillColor);
    op.color = color;
    return op;
}

DrawOp DrawOp::setFontColor(const CColor& color)
{
    DrawOp op = opOfKind(Kind::SetFontColor);
    op.color = color;
    return op;
}

DrawOp DrawOp::setFont(const CFontDesc& font)
{
    DrawOp op = opOfKind(Kind::SetFont);
    op.font = font;
    return op;
}

DrawOp DrawOp::setLineWidth(CCoord width)
{
    DrawOp op = opOfKind(Kind::SetLineWidth);
    op.lineWidth = width;
    return op;
}

DrawOp DrawOp::setDrawMode(CDrawMode mode)
{
    DrawOp op = opOfKind(Kind::SetDrawMode);
    op.drawMode = mode;
    return op;
}

DrawOp DrawOp::drawRect(const CRect& rect, CDrawStyle style)
{
    DrawOp op = opOfKind(Kind::DrawRect);
    op.rect = rect;
    op.style = style;
    return op;
}

DrawOp DrawOp::moveTo(const CPoint& point)
{
    DrawOp op = opOfKind(Kind::MoveTo);
    op.point1 = point;
    return op;
}

DrawOp DrawOp::lineTo(const CPoint& point)
{
    DrawOp op = opOfKind(Kind::LineTo);
    op.point1 = point;
    return op;
}

// Direction is part of the record: a line from (0, 0) to (5, 0) differs from one drawn from (5, 0)
// to (0, 0).
DrawOp DrawOp::drawLine(const CPoint& start, const CPoint& end)
{
    DrawOp op = opOfKind(Kind::DrawLine);
    op.point1 = start;
    op.point2 = end;
    return op;
}

// The text is copied into the record, so the caller's buffer may change or go away afterwards.
DrawOp DrawOp::drawString(const std::string& text, const CRect& rect, CHoriTxtAlign align)
{
    DrawOp op = opOfKind(Kind::DrawString);
    op.text = text;
    op.rect = rect;
    op.align = align;
    return op;
}

// The offset is stored in point1, which the line and move records use for their own points.
DrawOp DrawOp::drawBitmap(const CBitmap* bitmap, const CRect& dest, const CPoint& offset)
{
    DrawOp op = opOfKind(Kind::DrawBitmap);
    op.bitmap = bitmap;
    op.rect = dest;
    op.point1 = offset;
    return op;
}

// Compares every field whatever the kind, which works because unused fields keep their defaults. A
// field added to DrawOp has to be added here too, or records differing only in it would compare
// equal. Bitmaps are equal only when they are the same object.
bool DrawOp::operator==(const DrawOp& other) const
{
    return kind == other.kind && color == other.color && lineWidth == other.lineWidth &&
           drawMode == other.drawMode && style == other.style && rect == other.rect &&
           point1 == other.point1 && point2 == other.point2 && text == other.text &&
           font == other.font && align == other.align && bitmap == other.bitmap;
}

// Writes the kind's name followed by just the fields that kind uses, so a line width of 2 gives
// "setLineWidth 2".
std::string toString(const DrawOp& op)
{
    std::ostringstream out;
    out << kindName(op.kind);
    switch (op.kind)
    {
    case DrawOp::Kind::SetFrameColor:
    case DrawOp::Kind::SetFillColor:
    case DrawOp::Kind::SetFontColor:
        out << " " << op.color;
        break;
    case DrawOp::Kind::SetFont:
        out << " \"" << op.font.name << "\" " << op.font.size << " style " << op.font.style;
        break;
    case DrawOp::Kind::SetLineWidth:
        out << " " << op.lineWidth;
        break;
    case DrawOp::Kind::SetDrawMode:
        out << (op.drawMode == kAntiAliasing ? " anti-aliased" : " aliased");
        break;
    case DrawOp::Kind::DrawRect:
    {
        // Indexed by the numeric value of the style, so the order and length of this table must
        // follow CDrawStyle.
        static const char* const kStyles[] = {"stroked", "filled", "filled and stroked"};
        out << " " << op.rect << " " << kStyles[op.style];
        break;
    }
    case DrawOp::Kind::MoveTo:
    case DrawOp::Kind::LineTo:
        out << " " << op.point1;
        break;
    case DrawOp::Kind::DrawLine:
        out << " " << op.point1 << " " << op.point2;
        break;
    case DrawOp::Kind::DrawString:
    {
        // Indexed by the numeric value of the alignment, so the entries must follow the order of
        // CHoriTxtAlign.
        static const char* const kAligns[] = {"left", "centre", "right"};
        out << " \"" << op.text << "\" " << op.rect << " " << kAligns[op.align];
        break;
    }
    case DrawOp::Kind::DrawBitmap:
        // Prints the bitmap's address, which can change from run to run, so this text is
        // unsuitable for comparing with a fixed string.
        out << " " << static_cast<const void*>(op.bitmap) << " " << op.rect << " offset "
            << op.point1;
        break;
    }
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const DrawOp& op)
{
    return out << toString(op);
}

// Updates the base, then records. A call that sets the colour already in force is recorded as
// well, so redundant calls show up in the sequence.
void RecordingDrawContext::setFrameColor(const CColor& color)
{
    CDrawContext::setFrameColor(color);
    mOps.push_back(DrawOp::setFrameColor(color));
}

void RecordingDrawContext::setFillColor(const CColor& color)
{
    CDrawContext::setFillColor(color);
    mOps.push_back(DrawOp::setFillColor(color));
}

void RecordingDrawContext::setFontColor(const CColor& color)
{
    CDrawContext::setFontColor(color);
    mOps.push_back(DrawOp::setFontColor(color));
}

void RecordingDrawContext::setFont(const CFontDesc& font)
{
    CDrawContext::setFont(font);
    mOps.push_back(DrawOp::setFont(font));
}

void RecordingDrawContext::setLineWidth(CCoord width)
{
    CDrawContext::setLineWidth(width);
    mOps.push_back(DrawOp::setLineWidth(width));
}

void RecordingDrawContext::setDrawMode(CDrawMode mode)
{
    CDrawContext::setDrawMode(mode);
    mOps.push_back(DrawOp::setDrawMode(mode));
}

// Recorded as given, even when the rectangle is empty; the pen stays where it was.
void RecordingDrawContext::drawRect(const CRect& rect, CDrawStyle style)
{
    mOps.push_back(DrawOp::drawRect(rect, style));
}

void RecordingDrawContext::moveTo(const CPoint& point)
{
    CDrawContext::moveTo(point);
    mOps.push_back(DrawOp::moveTo(point));
}

// Moves the pen to the end point, as a drawing context does, so a following lineTo starts there.
// The record holds the end point only; the start follows from the earlier operations.
void RecordingDrawContext::lineTo(const CPoint& point)
{
    setPenPosition(point);
    mOps.push_back(DrawOp::lineTo(point));
}

// Sets the pen directly instead of calling moveTo and lineTo, which would add two more records.
// One call gives one record.
void RecordingDrawContext::drawLine(const CPoint& start, const CPoint& end)
{
    setPenPosition(end);
    mOps.push_back(DrawOp::drawLine(start, end));
}

void RecordingDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align)
{
    // A std::string must not be built from null, so a null text leaves no record. An empty text is
    // recorded, although GdiDrawContext draws nothing for it.
    if (text != nullptr)
    {
        mOps.push_back(DrawOp::drawString(text, rect, align));
    }
}

// Null bitmaps and empty destinations are recorded too, although GdiDrawContext skips them.
void RecordingDrawContext::drawBitmap(CBitmap* bitmap, const CRect& dest, const CPoint& offset)
{
    mOps.push_back(DrawOp::drawBitmap(bitmap, dest, offset));
}

} // namespace VSTGUI
