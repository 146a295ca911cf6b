#pragma once

// A button that is at its maximum only while it is pressed with the pointer inside, and
// reports each click to the listener. The background bitmap holds two frames one above the
// other: released on top, pressed below. [host UI thread]

#include "platform/vstgui/CControl.h"

namespace VSTGUI
{

class CKickButton : public CControl
{
public:
    // heightOfOneImage: height of one bitmap frame; offset: where in the bitmap the upper
    // frame starts.
    CKickButton(const CRect& size, IControlListener* listener, int32 tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));

    // Left button: begins an edit and handles the press as the first move. Otherwise
    // kMouseEventNotHandled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // During an edit: the maximum while where lies inside the view (all four borders
    // included), else the minimum; redrawn when that changed anything. Without an edit:
    // kMouseEventNotHandled.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // During an edit: reports the value if it is above 0, then goes back to the minimum,
    // reports again, redraws and ends the edit. Always kMouseEventHandled.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    // The upper bitmap frame while released, the lower one while the value is the maximum.
    void draw(CDrawContext* context) override;

    CCoord getHeightOfOneImage() const { return mHeightOfOneImage; }
    const CPoint& getOffset() const { return mOffset; }

private:
    CCoord mHeightOfOneImage;
    CPoint mOffset;
};

} // namespace VSTGUI
