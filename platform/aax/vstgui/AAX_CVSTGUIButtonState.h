#pragma once

// Mouse buttons and modifier keys between the view toolkit and the host: a control hands the
// host AAX modifier bits and its toolkit base the button state, with keys that only the host
// sees added.

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/vstgui/vstgui.h"

#include <cstdint>

struct AAX_CVSTGUIButtonState
{
    uint32_t modifiers = 0;          // AAX_EModifiers, for the host
    VSTGUI::CButtonState buttons{0}; // the toolkit state with the host's keys added
};

// [host UI thread] Converts the toolkit state `buttons`: Shift, Mac Control, Alt, Ctrl and the
// right button become AAX modifier bits; the container's GetModifiers (when there is one) adds
// the host's own; every modifier bit then adds its toolkit bit to the state. The left-button
// bit passes unchanged.
AAX_CVSTGUIButtonState AAX_ConvertButtonState(const VSTGUI::CButtonState& buttons,
                                              AAX_IViewContainer* container);
