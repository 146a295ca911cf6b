/*
 * Draws an on/off button as a box with an optional tick, and lets the host take mouse events
 * before the button reacts. A press or release that the host declines goes on to COnOffButton,
 * while a move never does. The drawing depends only on the control's value and its rectangle, so
 * it needs no bitmap.
 */
#include "plugin/editor/DemoGain_OnOffButtonVSTvect.h"

#include "plugin/editor/EditorPalette.h"
#include "plugin/editor/HostFirstMouse.h"

using namespace VSTGUI;

DemoGain_OnOffButtonVSTvect::DemoGain_OnOffButtonVSTvect(const CRect& size,
                                                         IControlListener* listener, int32 tag,
                                                         CBitmap* background)
    : COnOffButton(size, listener, tag, background)
{
}

DemoGain_OnOffButtonVSTvect::~DemoGain_OnOffButtonVSTvect() = default;

CMouseEventResult DemoGain_OnOffButtonVSTvect::onMouseDown(CPoint& where,
                                                           const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    // When the host takes the press, the base handler is skipped, so this click does not toggle
    // the value here.
    if (HostTakesMouseDown(viewContainer, paramID, state))
        return kMouseEventHandled;
    return COnOffButton::onMouseDown(where, state.buttons);
}

CMouseEventResult DemoGain_OnOffButtonVSTvect::onMouseUp(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    if (HostTakesMouseUp(viewContainer, paramID, state))
        return kMouseEventHandled;
    return COnOffButton::onMouseUp(where, state.buttons);
}

CMouseEventResult DemoGain_OnOffButtonVSTvect::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    // The answer is ignored because the move counts as handled whether or not the host wants the
    // drag.
    HostTakesMouseDrag(viewContainer, paramID, buttons, state);
    return kMouseEventHandled;
}

void DemoGain_OnOffButtonVSTvect::draw(CDrawContext* context)
{
    context->setFrameColor(kEditorGrey);
    context->setFillColor(kEditorGrey);
    context->setLineWidth(3);
    context->setDrawMode(kAntiAliasing);
    const CRect& r = getViewSize();
    context->drawRect(r, kDrawStroked);

    // The line width and drawing mode set for the box also apply to the tick; only the colours
    // change.
    if (getValue() > 0.5f)
    {
        context->setFrameColor(kEditorBlue);
        context->setFillColor(kEditorBlue);
        const CCoord w = r.right - r.left;
        const CCoord h = r.bottom - r.top;
        // The points are fractions of the box, so the tick scales with it: a 20 by 20 box at the
        // origin gives (4, 10), (10, 16) and (16, 4).
        context->moveTo(CPoint(r.left + 0.2 * w, r.top + 0.5 * h));
        context->lineTo(CPoint(r.left + 0.5 * w, r.bottom - 0.2 * h));
        context->lineTo(CPoint(r.right - 0.2 * w, r.top + 0.2 * h));
    }
    setDirty(false);
}
