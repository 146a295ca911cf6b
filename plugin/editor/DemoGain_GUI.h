#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

// The plug-in's editor object, made by the host each time the user opens the plug-in's
// window. The window's views come with the editor's view classes; without a window the
// object only holds its bindings.
class DemoGain_GUI : public AAX_CEffectGUI_VST
{
public:
    // Registered as the effect's GUI factory. Null when the allocation fails.
    static AAX_IEffectGUI* Create();
};
