/*
 * Holds the editor's links to the controller, the model and the host's view container, and calls
 * the subclass's view hooks when they change. Initialize must come first for the parameters to be
 * shown, as SetViewContainer passes them to the new view through UpdateAllParameters, which does
 * nothing without a model.
 */
#include "platform/aax/AAX_CEffectGUI.h"

AAX_Result AAX_CEffectGUI::Initialize(AAX_IController* controller,
                                      AAX_IEffectParameters* parameters)
{
    mController = controller;
    mParameters = parameters;
    CreateViewContents();
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::Uninitialize()
{
    // Done before the links are cleared, so that DeleteViewContainer can still use the controller
    // and the parameters.
    SetViewContainer(nullptr);
    mController = nullptr;
    mParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    if (mViewContainer != nullptr)
    {
        // Runs while mViewContainer still points to the old container; setting the same container
        // again also drops and remakes the views.
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    if (container == nullptr)
        return AAX_SUCCESS;
    mViewContainer = container;
    CreateViewContainer();
    UpdateAllParameters();
    return AAX_SUCCESS;
}

AAX_EViewContainer_Type AAX_CEffectGUI::GetViewContainerType() const
{
    if (mViewContainer == nullptr)
        return AAX_eViewContainer_Type_NULL;
    return static_cast<AAX_EViewContainer_Type>(mViewContainer->GetType());
}

void* AAX_CEffectGUI::GetViewContainerPtr() const
{
    return mViewContainer != nullptr ? mViewContainer->GetPtr() : nullptr;
}

void AAX_CEffectGUI::UpdateAllParameters()
{
    if (mParameters == nullptr)
        return;
    int32_t count = 0;
    if (mParameters->GetNumberOfParameters(&count) != AAX_SUCCESS)
        return;
    for (int32_t index = 0; index < count; ++index)
    {
        AAX_CString id;
        if (mParameters->GetParameterIDFromIndex(index, &id) == AAX_SUCCESS)
            ParameterUpdated(id.Get());
    }
}

AAX_Result AAX_CEffectGUI::GetViewSize(AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    *size = AAX_Point{};
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::ParameterUpdated(AAX_CParamID)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::TimerWakeup()
{
    return AAX_SUCCESS;
}
