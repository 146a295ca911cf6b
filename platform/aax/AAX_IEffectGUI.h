#pragma once

// The editor side of a plug-in instance: the object a host makes through the effect's GUI
// factory and talks to from its user-interface thread.

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "platform/aax/ACFAPI.h"

// A size or position in pixels.
struct AAX_Point
{
    float vert = 0;
    float horz = 0;
};

class AAX_IEffectGUI : public IACFUnknown
{
public:
    // [host UI thread] Binds the host's controller and the instance's parameter model (borrowed;
    // both outlive the GUI).
    virtual AAX_Result Initialize(AAX_IController* controller,
                                  AAX_IEffectParameters* parameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // [host UI thread] The host hands the editor a view container (borrowed; it outlives its
    // use here), or takes it away with null.
    virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
    // [host UI thread] The editor's size in pixels (0 x 0 without a view).
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    // [host UI thread] A parameter's value changed in the model.
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
    // [host UI thread] Periodic call while the window is open.
    virtual AAX_Result TimerWakeup() = 0;

protected:
    ~AAX_IEffectGUI() = default;
};
