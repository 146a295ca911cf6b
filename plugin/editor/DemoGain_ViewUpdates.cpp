// DemoGain_View: parameter to control, and the status line. The host tells the editor of every
// value it applies; the view shows it in the control that stands for the parameter.
#include "plugin/editor/DemoGain_ViewPrivate.h"

#include "plugin/editor/StatusLine.h"
#include "plugin/protocol/ValueEncoding.h"

#include <cstdio>

using namespace VSTGUI;
#ifdef CALVENTO_FAULT_STATUS_SHORTCUT
namespace calvento
{
extern int gStatusShortcut;
}
#endif

double DemoGain_View::ReadParameter(const char* id, double fallback) const
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    double value = fallback;
    if (parameters == nullptr || parameters->GetParameterNormalizedValue(id, &value) != AAX_SUCCESS)
        return fallback;
    return value;
}

void DemoGain_View::UpdateToolSwitch(int tool)
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    if (tool < 0 || tool >= calvento::kToolCount || parameters == nullptr ||
        toolSwitches[tool] == nullptr)
        return;
    double value = 0.0;
    if (parameters->GetParameterNormalizedValue(calvento::kToolParameterIds[tool], &value) !=
        AAX_SUCCESS)
        return;
    toolSwitches[tool]->setValue(static_cast<float>(value));
    toolSwitches[tool]->invalid();
}

void DemoGain_View::UpdatePresetMenu(int tool)
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    if (tool < 0 || tool >= calvento::kToolCount || parameters == nullptr ||
        presetMenus[tool] == nullptr)
        return;
    double value = 0.0;
    if (parameters->GetParameterNormalizedValue(
            calvento::kToolParameterIds[calvento::kToolCount + tool], &value) != AAX_SUCCESS)
        return;
    // A number this companion does not offer (a project made with another one) is shown as
    // such and kept: opening the window never changes a saved setting.
    presetMenus[tool]->showPreset(calvento::DecodeWholeNumber(value));
    presetMenus[tool]->invalid();
}

void DemoGain_View::UpdateRangeSwitch()
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    if (parameters == nullptr || rangeSwitch == nullptr)
        return;
    double value = 0.0;
    if (parameters->GetParameterNormalizedValue(calvento::kBandSwitchId, &value) != AAX_SUCCESS)
        return;
    rangeSwitch->setValue(static_cast<float>(value));
    rangeSwitch->invalid();
}

namespace
{

// A field's text for a bound held as a normalized value: hertz in single precision, rounded.
void ShowBound(AAX_IEffectParameters* parameters, const char* id, CTextEdit* field)
{
    if (parameters == nullptr || field == nullptr)
        return;
    double value = 0.0;
    if (parameters->GetParameterNormalizedValue(id, &value) != AAX_SUCCESS)
        return;
    const float hertz = static_cast<float>(calvento::DecodeFrequency(value));
    char text[64];
    std::snprintf(text, sizeof text, "%.f", static_cast<double>(hertz));
    field->setText(text);
    field->invalid();
}

} // namespace

void DemoGain_View::UpdateMinField()
{
    ShowBound(GetEffectParameters(), calvento::kMinFrequencyId, minField);
}

void DemoGain_View::UpdateMaxField()
{
    ShowBound(GetEffectParameters(), calvento::kMaxFrequencyId, maxField);
}

void DemoGain_View::UpdateStatusLine()
{
    if (statusLabel == nullptr)
        return;
#ifdef CALVENTO_FAULT_STATUS_SHORTCUT
    // A fault for the validator's tests only (tests/host/validate): the render's status read from a
    // plain variable the render's thread writes, not from the parameter.
    const int code = calvento::gStatusShortcut;
#else
    const int code = calvento::DecodeWholeNumber(ReadParameter(calvento::kStatusId, 0.0));
#endif
    const StatusLine line = ChooseStatusLine(capabilities.status, code);
    statusLabel->setFontColor(line.colour);
    statusLabel->setText(line.text.c_str());
    statusLabel->invalid();
}
