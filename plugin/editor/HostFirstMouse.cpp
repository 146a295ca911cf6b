/*
 * Offers a press, drag or release on a control to the host, together with the modifier keys, and
 * reports whether the host took it; the order of the tests keeps the null checks ahead of the
 * call.
 */
#include "plugin/editor/HostFirstMouse.h"

bool HostTakesMouseDown(AAX_IViewContainer* container, const char* paramID,
                        const AAX_CVSTGUIButtonState& state)
{
    return container != nullptr && paramID != nullptr &&
           container->HandleParameterMouseDown(paramID, state.modifiers) == AAX_SUCCESS;
}

bool HostTakesMouseDrag(AAX_IViewContainer* container, const char* paramID,
                        const VSTGUI::CButtonState& buttons, const AAX_CVSTGUIButtonState& state)
{
    // Without the left button the answer is false and the host is not asked.
    return container != nullptr && paramID != nullptr && buttons.isLeftButton() &&
           container->HandleParameterMouseDrag(paramID, state.modifiers) == AAX_SUCCESS;
}

bool HostTakesMouseUp(AAX_IViewContainer* container, const char* paramID,
                      const AAX_CVSTGUIButtonState& state)
{
    return container != nullptr && paramID != nullptr &&
           container->HandleParameterMouseUp(paramID, state.modifiers) == AAX_SUCCESS;
}
