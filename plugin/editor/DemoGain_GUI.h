#pragma once

// The plug-in's editor object, made by the host each time the user opens the plug-in's window.
// Given a native window it builds a DemoGain_View there and passes the host's parameter
// notifications and timer calls on to it. Every operation runs on the [host UI thread].

#include "platform/aax/vstgui/AAX_CEffectGUI_VST.h"
#include "plugin/link/CompanionEndpoint.h"

class DemoGain_GUI : public AAX_CEffectGUI_VST
{
public:
    // Registered as the effect's GUI factory. Null when the allocation fails.
    static AAX_IEffectGUI* Create();

    // Shows the changed parameter in its control. Always AAX_SUCCESS.
    AAX_Result ParameterUpdated(AAX_CParamID id) override;
    // Updates the status line. Always AAX_SUCCESS.
    AAX_Result TimerWakeup() override;

    // The host's sample rate in Hz, or 0 when the host gives none.
    float SampleRate() const;

    // Where the view's parameters query goes: the companion application's fixed endpoint
    // unless a test gives another one before the view is built.
    void SetCompanionEndpoint(calvento::CompanionEndpoint endpoint);
    const calvento::CompanionEndpoint& Companion() const { return mCompanion; }

protected:
    // Makes the shared logo bitmap the first time.
    void CreateViewContents() override;
    // A DemoGain_View in the host's window; null when it cannot be made.
    VSTGUI_ContentView* CreateContentView(void* nativeWindow) override;

private:
    calvento::CompanionEndpoint mCompanion;
};
