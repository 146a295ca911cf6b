#pragma once

// A switch between the minimum and the maximum that toggles when a left click is released
// inside it. The background bitmap holds the off frame on top and the on frame below.
// [host UI thread]

#include "platform/vstgui/CControl.h"

namespace VSTGUI
{

class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& size, IControlListener* listener = nullptr, int32 tag = 0,
                 CBitmap* background = nullptr);

    // Left button: begins an edit, kMouseEventHandled. Otherwise kMouseEventNotHandled.
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    // Always kMouseEventHandled; a move never changes the value.
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    // During an edit: when where lies inside the view (left and top borders in, right and
    // bottom out) the value toggles, the view is redrawn and the listener told; the edit
    // ends either way. Always kMouseEventHandled.
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;

    // The bitmap frame of the state (nothing without a bitmap).
    void draw(CDrawContext* context) override;
};

} // namespace VSTGUI
