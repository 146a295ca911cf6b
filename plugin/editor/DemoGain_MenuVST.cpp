#include "plugin/editor/DemoGain_MenuVST.h"

#include "plugin/editor/HostFirstMouse.h"

using namespace VSTGUI;

DemoGain_MenuVST::DemoGain_MenuVST(const CRect& size, IControlListener* listener, int32 tag)
    : COptionMenu(size, listener, tag)
{
}

DemoGain_MenuVST::~DemoGain_MenuVST() = default;

CMouseEventResult DemoGain_MenuVST::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    if (HostTakesMouseDown(viewContainer, paramID, state))
        return kMouseEventHandled;
    return COptionMenu::onMouseDown(where, state.buttons);
}

CMouseEventResult DemoGain_MenuVST::onMouseUp(CPoint&, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    return HostTakesMouseUp(viewContainer, paramID, state) ? kMouseEventHandled
                                                           : kMouseEventNotImplemented;
}

CMouseEventResult DemoGain_MenuVST::onMouseMoved(CPoint&, const CButtonState& buttons)
{
    const AAX_CVSTGUIButtonState state = AAX_ConvertButtonState(buttons, viewContainer);
    return HostTakesMouseDrag(viewContainer, paramID, buttons, state) ? kMouseEventHandled
                                                                      : kMouseEventNotImplemented;
}
