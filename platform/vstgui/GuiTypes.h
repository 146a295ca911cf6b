/*
 * Plain data with inline helpers and no shared state, so the types can be copied and compared by
 * value. Equality is exact, field by field, also for floating-point coordinates and font sizes.
 * Default points and rectangles are all zero, while a default colour is opaque black and a default
 * font has a name and a size ready to draw with.
 */
#pragma once

// Value types of the view toolkit: coordinates, points, rectangles, colours, fonts and the
// enumerations that views, controls and draw contexts share.

#include <cstdint>
#include <string>

namespace VSTGUI
{

using int32 = int32_t;
using CCoord = double;

struct CPoint
{
    CPoint() = default;
    CPoint(CCoord px, CCoord py) : x(px), y(py) {}

    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }

    CCoord x = 0;
    CCoord y = 0;
};

struct CRect
{
    CRect() = default;
    CRect(CCoord l, CCoord t, CCoord r, CCoord b) : left(l), top(t), right(r), bottom(b) {}

    CCoord getWidth() const { return right - left; }
    CCoord getHeight() const { return bottom - top; }
    // A rectangle with swapped borders counts as empty too: left 10 and right 5 give a width of
    // -5.
    bool isEmpty() const { return right <= left || bottom <= top; }

    // Left and top borders belong to the rectangle, right and bottom borders do not.
    bool pointInside(const CPoint& p) const
    {
        // Two rectangles that share a border never both claim a point on it: with 0 to 10 and 10
        // to 20 across, x = 10 belongs to the second alone.
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }

    bool operator==(const CRect& other) const
    {
        return left == other.left && top == other.top && right == other.right &&
               bottom == other.bottom;
    }
    bool operator!=(const CRect& other) const { return !(*this == other); }

    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

struct CColor
{
    CColor() = default;
    constexpr CColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
        : red(r), green(g), blue(b), alpha(a)
    {
    }

    bool operator==(const CColor& other) const
    {
        return red == other.red && green == other.green && blue == other.blue &&
               alpha == other.alpha;
    }
    bool operator!=(const CColor& other) const { return !(*this == other); }

    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 255;
};

constexpr CColor kBlackCColor(0, 0, 0, 255);
constexpr CColor kWhiteCColor(255, 255, 255, 255);
// White with alpha 0, so it does not compare equal to kWhiteCColor. Code that wants to know
// whether a colour shows must look at alpha.
constexpr CColor kTransparentCColor(255, 255, 255, 0);

// Faces are bits and can be combined: bold and italic together are 2 | 4 = 6. kNormalFace is the
// absence of bits and cannot be tested with a mask.
enum CTxtFace : int32
{
    kNormalFace = 0,
    kBoldFace = 1 << 1,
    kItalicFace = 1 << 2,
};

// A font by family name, size in pixels and face bits (CTxtFace).
struct CFontDesc
{
    CFontDesc() = default;
    // A null name becomes an empty one, not the default family.
    CFontDesc(const char* fontName, CCoord fontSize, int32 fontStyle = kNormalFace)
        : name(fontName ? fontName : ""), size(fontSize), style(fontStyle)
    {
    }

    const char* getName() const { return name.c_str(); }
    CCoord getSize() const { return size; }
    int32 getStyle() const { return style; }

    bool operator==(const CFontDesc& other) const
    {
        return name == other.name && size == other.size && style == other.style;
    }
    bool operator!=(const CFontDesc& other) const { return !(*this == other); }

    std::string name = "Arial";
    CCoord size = 12;
    int32 style = kNormalFace;
};

enum CHoriTxtAlign : int32
{
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2,
};

// Mouse buttons and modifier keys as bits of a CButtonState.
enum CButton : int32
{
    // Each name is a separate bit, so a left click with Shift held is 2 | 16 = 18.
    kLButton = 1 << 1,
    kMButton = 1 << 2,
    kRButton = 1 << 3,
    kShift = 1 << 4,
    kControl = 1 << 5,
    kAlt = 1 << 6,
    kApple = 1 << 7,
};

// Converts implicitly from an int32, so button bits can be passed directly. To ask for one button
// use a mask or isLeftButton: equality compares every bit, and a left click with Shift (18) is not
// equal to kLButton (2).
struct CButtonState
{
    CButtonState(int32 bits = 0) : state(bits) {}

    int32 getButtonState() const { return state; }
    int32 operator()() const { return state; }
    int32 operator&(int32 mask) const { return state & mask; }
    CButtonState operator|(int32 bits) const { return CButtonState(state | bits); }
    bool isLeftButton() const { return (state & kLButton) != 0; }
    bool isRightButton() const { return (state & kRButton) != 0; }

    bool operator==(const CButtonState& other) const { return state == other.state; }
    bool operator!=(const CButtonState& other) const { return state != other.state; }

    int32 state = 0;
};

// Compare with the named values and do not test for non-zero: kMouseEventNotHandled is 2, although
// it means the event was refused.
enum CMouseEventResult : int32
{
    kMouseEventNotImplemented = 0,
    kMouseEventHandled = 1,
    kMouseEventNotHandled = 2,
    // The press was taken; the view wants neither the following moves nor the release.
    kMouseDownEventHandledButDontNeedMovedOrUpEvents = 3,
};

enum CDrawMode : int32
{
    kAliasing = 0,
    kAntiAliasing = 1,
};

// These are alternatives, not bits: kDrawStroked is 0, so a mask cannot find it and drawing code
// compares for equality.
enum CDrawStyle : int32
{
    kDrawStroked = 0,
    kDrawFilled = 1,
    kDrawFilledAndStroked = 2,
};

} // namespace VSTGUI
