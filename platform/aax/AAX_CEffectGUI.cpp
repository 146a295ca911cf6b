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
    DeleteViewContainer();
    mController = nullptr;
    mParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::CreateViewContainer(AAX_EViewContainer_Type, void*)
{
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectGUI::DeleteViewContainer()
{
    return AAX_SUCCESS;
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
