#pragma once

// The host step of the editor's controls: a press, drag or release is offered to the host for
// the control's parameter before the control handles it. [host UI thread]

#include "platform/aax/AAX_IViewContainer.h"
#include "platform/aax/vstgui/AAX_CVSTGUIButtonState.h"

// True when the host took the event (its answer was AAX_SUCCESS). Without a container or a
// parameter identifier the host is not asked. A drag is offered only while the left button
// is held in `buttons` (the state the control received).
bool HostTakesMouseDown(AAX_IViewContainer* container, const char* paramID,
                        const AAX_CVSTGUIButtonState& state);
bool HostTakesMouseDrag(AAX_IViewContainer* container, const char* paramID,
                        const VSTGUI::CButtonState& buttons, const AAX_CVSTGUIButtonState& state);
bool HostTakesMouseUp(AAX_IViewContainer* container, const char* paramID,
                      const AAX_CVSTGUIButtonState& state);
