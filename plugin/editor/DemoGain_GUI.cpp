#include "plugin/editor/DemoGain_GUI.h"

#include "platform/net/SocketApi.h"
#include "plugin/editor/DemoGain_View.h"
#include "plugin/editor/LogoBitmap.h"
#include "plugin/protocol/ParameterIds.h"

#include <cstring>
#include <new>

AAX_IEffectGUI* DemoGain_GUI::Create()
{
    return new (std::nothrow) DemoGain_GUI();
}

float DemoGain_GUI::SampleRate() const
{
    float rate = 0.0f;
    if (GetController() == nullptr || GetController()->GetSampleRate(&rate) != AAX_SUCCESS)
        return 0.0f;
    return rate;
}

void DemoGain_GUI::SetCompanionEndpoint(const char* host, const char* service)
{
    mCompanionHost = host != nullptr ? host : "";
    mCompanionService = service != nullptr ? service : "";
}

calvento::CompanionLink DemoGain_GUI::MakeCompanionLink() const
{
    return calvento::CompanionLink(mCompanionHost.c_str(), mCompanionService.c_str(),
                                   calvento::net::PlatformSocketApi());
}

void DemoGain_GUI::CreateViewContents()
{
    MakeSharedLogoBitmap();
}

VSTGUI_ContentView* DemoGain_GUI::CreateContentView(void* nativeWindow)
{
    try
    {
        return new DemoGain_View(nativeWindow, GetEffectParameters(), this, GetViewContainer());
    }
    catch (...)
    {
        return nullptr;
    }
}

AAX_Result DemoGain_GUI::ParameterUpdated(AAX_CParamID id)
{
    auto* view = dynamic_cast<DemoGain_View*>(GetContentView());
    if (view == nullptr || id == nullptr)
        return AAX_SUCCESS;
    for (int tool = 0; tool < calvento::kToolCount; ++tool)
    {
        if (std::strcmp(id, calvento::kToolParameterIds[tool]) == 0)
            view->UpdateToolSwitch(tool);
        else if (std::strcmp(id, calvento::kToolParameterIds[calvento::kToolCount + tool]) == 0)
            view->UpdatePresetMenu(tool);
    }
    if (std::strcmp(id, calvento::kBandSwitchId) == 0)
        view->UpdateRangeSwitch();
    if (std::strcmp(id, calvento::kMinFrequencyId) == 0)
        view->UpdateMinField();
    if (std::strcmp(id, calvento::kMaxFrequencyId) == 0)
        view->UpdateMaxField();
    return AAX_SUCCESS;
}

AAX_Result DemoGain_GUI::TimerWakeup()
{
    if (auto* view = dynamic_cast<DemoGain_View*>(GetContentView()))
        view->UpdateStatusLine();
    return AAX_SUCCESS;
}
