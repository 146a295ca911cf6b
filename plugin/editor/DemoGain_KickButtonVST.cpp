/*
 * Puts a host step in front of a kick button's mouse handling. Each handler converts the buttons,
 * offers the event to the host and ends there if the host takes it; otherwise CKickButton's own
 * handler runs. The handlers keep no state of their own between events.
 */
#include "plugin/editor/DemoGain_KickButtonVST.h"

#include "plugin/editor/HostFirstMouse.h"

using namespace VSTGUI;

DemoGain_KickButtonVST::DemoGain_KickButtonVST(const CRect& size, IControlListener* listener,
                                               int32 tag, CCoord heightOfOneImage,
                                               CBitmap* background, const CPoint& offset)
    : CKickButton(size, listener, tag, heightOfOneImage, background, offset)
{
}

DemoGain_KickButtonVST::~DemoGain_KickButtonVST() = default;

CMouseEventResult DemoGain_KickButtonVST::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    if (HostTakesMouseDown(viewContainer, paramID, state))
        return kMouseEventHandled;
    // The base gets state.buttons rather than buttons, so the modifiers merged in by the
    // conversion reach it.
    return CKickButton::onMouseDown(where, state.buttons);
}

CMouseEventResult DemoGain_KickButtonVST::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    if (HostTakesMouseUp(viewContainer, paramID, state))
        return kMouseEventHandled;
    return CKickButton::onMouseUp(where, state.buttons);
}

CMouseEventResult DemoGain_KickButtonVST::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    // Unlike press and release, the drag step is given the unconverted buttons as well as the
    // state.
    if (HostTakesMouseDrag(viewContainer, paramID, buttons, state))
        return kMouseEventHandled;
    return CKickButton::onMouseMoved(where, state.buttons);
}
