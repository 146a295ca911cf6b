#pragma once

// The plug-in side's base of the editor object (AAX_IEffectGUI).

#include "platform/aax/AAX_IEffectGUI.h"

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
    // Keeps the container, then CreateViewContainer and UpdateAllParameters; null (or a new
    // container) first runs DeleteViewContainer for the old one.
    AAX_Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX_Result GetViewSize(AAX_Point* size) const override;
    AAX_Result ParameterUpdated(AAX_CParamID id) override;
    AAX_Result TimerWakeup() override;

protected:
    // Called once by Initialize, after the bindings are made.
    virtual void CreateViewContents() {}
    // Make and drop the views for the container that SetViewContainer keeps.
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}
    // ParameterUpdated for every parameter of the model, in index order.
    void UpdateAllParameters();

    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }
    AAX_EViewContainer_Type GetViewContainerType() const;
    void* GetViewContainerPtr() const;

    AAX_IController* GetController() const { return mController; }
    AAX_IEffectParameters* GetEffectParameters() const { return mParameters; }

private:
    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
