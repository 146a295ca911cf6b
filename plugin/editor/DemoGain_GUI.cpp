/*
 * Creates the editor object and its content view, and routes each parameter notification to the
 * one view method that refreshes the matching control. An id is tried as a tool switch, then as a
 * preset menu, then against three fixed ids; one that matches none is ignored. Both callbacks look
 * the view up afresh and still answer success when there is none.
 */
#include "plugin/editor/DemoGain_GUI.h"

#include "plugin/editor/DemoGain_View.h"
#include "plugin/editor/LogoBitmap.h"
#include "plugin/protocol/ParameterIds.h"

#include <cstring>
#include <new>
#include <utility>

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

void DemoGain_GUI::SetCompanionEndpoint(calvento::CompanionEndpoint endpoint)
{
    mCompanion = std::move(endpoint);
}

void DemoGain_GUI::CreateViewContents()
{
    MakeSharedLogoBitmap();
}

VSTGUI_ContentView* DemoGain_GUI::CreateContentView(void* nativeWindow)
{
    // The view's constructor allocates and runs the whole query, so an exception from it is turned
    // into the null that stands for no view.
    try
    {
        return new DemoGain_View(nativeWindow, GetEffectParameters(), this, GetViewContainer());
    }
    catch (...)
    {
        return nullptr;
    }
}

namespace
{

// The tool (0 to 19) whose identifier `id` is among the 20 of the identifier table starting at
// `first`, or -1. Identifiers are compared whole and case-sensitively.
int ToolOf(const char* id, int first)
{
    const char* entry = calvento::kToolParameterIds[first];
    if (std::strncmp(id, entry, 3) != 0)
        return -1;
    int number = 0;
    const char* digits = id + 3;
    for (const char* p = digits; *p != '\0'; ++p)
    {
        // The third character is refused before it is added, so number stays at 99 or less.
        if (*p < '0' || *p > '9' || p - digits >= 2)
            return -1;
        number = number * 10 + (*p - '0');
    }
    // An id with no digits leaves number at 0 and ends here, before the table index below could
    // fall under first.
    if (number < 1 || number > calvento::kToolCount)
        return -1;
    // The digits only pick a candidate: number 7 picks the entry at first + 6, and only an exact
    // match returns 6.
    return std::strcmp(id, calvento::kToolParameterIds[first + number - 1]) == 0 ? number - 1 : -1;
}

} // namespace

AAX_Result DemoGain_GUI::ParameterUpdated(AAX_CParamID id)
{
    auto* view = dynamic_cast<DemoGain_View*>(GetContentView());
    if (view == nullptr || id == nullptr)
        return AAX_SUCCESS;
    if (const int tool = ToolOf(id, 0); tool >= 0)
        view->UpdateToolSwitch(tool);
    else if (const int menuTool = ToolOf(id, calvento::kToolCount); menuTool >= 0)
        view->UpdatePresetMenu(menuTool);
    else if (std::strcmp(id, calvento::kBandSwitchId) == 0)
        view->UpdateRangeSwitch();
    else if (std::strcmp(id, calvento::kMinFrequencyId) == 0)
        view->UpdateMinField();
    else if (std::strcmp(id, calvento::kMaxFrequencyId) == 0)
        view->UpdateMaxField();
    return AAX_SUCCESS;
}

AAX_Result DemoGain_GUI::TimerWakeup()
{
    if (auto* view = dynamic_cast<DemoGain_View*>(GetContentView()))
        view->UpdateStatusLine();
    return AAX_SUCCESS;
}
