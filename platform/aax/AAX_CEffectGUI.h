#pragma once

// The editor side of a plug-in instance: the object a host makes through the effect's GUI
// factory and talks to from its user-interface thread.

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/ACFAPI.h"

// What a host hands over as the place for the editor's window.
enum AAX_EViewContainer_Type : int32_t
{
    AAX_eViewContainer_Type_NULL = 0,
    AAX_eViewContainer_Type_NSView = 1,
    AAX_eViewContainer_Type_UIView = 2,
    AAX_eViewContainer_Type_HWND = 3,
};

struct AAX_Point
{
    float vert = 0;
    float horz = 0;
};

class AAX_IViewContainer;

class AAX_IEffectGUI : public IACFUnknown
{
public:
    // [host UI thread] Binds the host's controller and the instance's parameter model (borrowed;
    // both outlive the GUI).
    virtual AAX_Result Initialize(AAX_IController* controller,
                                  AAX_IEffectParameters* parameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    // [host UI thread] The host gives the editor a native window of the given type, and takes it
    // away.
    virtual AAX_Result CreateViewContainer(AAX_EViewContainer_Type type, void* nativeWindow) = 0;
    virtual AAX_Result DeleteViewContainer() = 0;
    virtual AAX_Result GetViewSize(AAX_Point* size) const = 0;
    // [host UI thread] A parameter's value changed in the model.
    virtual AAX_Result ParameterUpdated(AAX_CParamID id) = 0;
    // [host UI thread] Periodic call while the window is open.
    virtual AAX_Result TimerWakeup() = 0;

protected:
    ~AAX_IEffectGUI() = default;
};

// Reference-counted base of a plug-in's GUI object: keeps the bindings and answers the
// host's calls; a window-making subclass overrides the view operations.
class AAX_CEffectGUI : public AAX_IEffectGUI, public CACFUnknown
{
public:
    ACFRESULT QueryInterface(const acfIID& iid, void** out) override
    {
        return CACFUnknown::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return CACFUnknown::AddRef(); }
    uint32_t Release() override { return CACFUnknown::Release(); }

    AAX_Result Initialize(AAX_IController* controller, AAX_IEffectParameters* parameters) override;
    AAX_Result Uninitialize() override;
    AAX_Result CreateViewContainer(AAX_EViewContainer_Type type, void* nativeWindow) override;
    AAX_Result DeleteViewContainer() override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result ParameterUpdated(AAX_CParamID id) override;
    AAX_Result TimerWakeup() override;

protected:
    // Called once by Initialize, after the bindings are made.
    virtual void CreateViewContents() {}

    AAX_IController* GetController() const { return mController; }
    AAX_IEffectParameters* GetEffectParameters() const { return mParameters; }

private:
    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mParameters = nullptr;
};

// GUI base for editors whose window is a view-toolkit frame. Without a native window of
// the HWND type no view is made.
class AAX_CEffectGUI_VST : public AAX_CEffectGUI
{
};
