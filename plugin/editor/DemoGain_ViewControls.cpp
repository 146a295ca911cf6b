// DemoGain_View: control to parameter. Every control reports to the view, which writes the
// parameter it stands for and brackets an edit with touch and release.
#include "plugin/editor/DemoGain_ViewPrivate.h"

#include "plugin/link/CapabilitiesAnswer.h"
#include "plugin/protocol/ValueEncoding.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

using namespace VSTGUI;
using demogain_view::kMinDistance;

namespace
{

constexpr double kNudgeStep = 10.0; // Hz per report of a nudge button

// The smaller of v and limit, or 0 when that is 0 or less.
double AtMost(double v, double limit)
{
    const double m = std::min(v, limit);
    return m <= 0.0 ? 0.0 : m;
}

// A field's text as a number: leading blanks, sign, digits, fraction, exponent, read in the
// "C" locale whatever locale the host has set. No number gives 0, and so does a text that reads
// as NaN; infinities and numbers beyond double's range stay as they are and meet the limits.
double FieldNumber(const char* text)
{
    if (text == nullptr)
        return 0.0;
    const double v = calvento::ReadAnswerNumber(text, text + std::strlen(text));
    return std::isnan(v) ? 0.0 : v;
}

// Whole hertz for a field: cut toward zero, within int's range (NaN shows 0).
std::string WholeHertz(double hertz)
{
    char text[32];
    std::snprintf(text, sizeof text, "%i", calvento::TruncateToInt(hertz));
    return text;
}

} // namespace

void DemoGain_View::SetFieldHertz(CTextEdit* field, const char* id, double hertz)
{
    if (field != nullptr)
        field->setText(WholeHertz(hertz).c_str());
    GetEffectParameters()->SetParameterNormalizedValue(id, calvento::EncodeFrequency(hertz));
}

void DemoGain_View::CommitMinField(double hertz)
{
    const double upper = calvento::DecodeFrequency(ReadParameter(calvento::kMaxFrequencyId, 0.0));
    SetFieldHertz(minField, calvento::kMinFrequencyId, AtMost(hertz, upper - kMinDistance));
}

void DemoGain_View::CommitMaxField(double hertz)
{
    const double lower = calvento::DecodeFrequency(ReadParameter(calvento::kMinFrequencyId, 0.0));
    const double floor = lower + kMinDistance;
    SetFieldHertz(maxField, calvento::kMaxFrequencyId, floor >= hertz ? floor : hertz);
}

void DemoGain_View::valueChanged(CControl* control)
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    if (parameters == nullptr || control == nullptr)
        return;
    const int32 tag = control->getTag();
    const double limit = capabilities.rangeMax;

    if (tag >= kFirstSwitchTag && tag < kFirstMenuTag)
    {
        parameters->SetParameterNormalizedValue(calvento::kToolParameterIds[tag - 1],
                                                control->getValue());
    }
    else if (tag >= kFirstMenuTag && tag <= kLastToolTag)
    {
        // The extra entry of a stored number not offered stands for that number.
        const auto* menu = dynamic_cast<DemoGain_MenuVST*>(control);
        const int preset =
            menu != nullptr ? menu->chosenPreset() : static_cast<int>(control->getValue());
        parameters->SetParameterNormalizedValue(calvento::kToolParameterIds[tag - 1],
                                                calvento::EncodeWholeNumber(preset));
    }
    else if (tag == kRangeSwitchTag)
    {
        parameters->SetParameterNormalizedValue(calvento::kBandSwitchId, control->getValue());
    }
    else if (tag == kMinFieldTag && minField != nullptr)
    {
        CommitMinField(AtMost(FieldNumber(minField->getText()), limit));
    }
    else if (tag == kMinUpTag || tag == kMinDownTag)
    {
        const double step = tag == kMinUpTag ? kNudgeStep : -kNudgeStep;
        CommitMinField(calvento::DecodeFrequency(ReadParameter(calvento::kMinFrequencyId, 0.0)) +
                       step);
    }
    else if (tag == kMaxFieldTag && maxField != nullptr)
    {
        CommitMaxField(AtMost(FieldNumber(maxField->getText()), limit));
    }
    else if (tag == kMaxUpTag || tag == kMaxDownTag)
    {
        const double step = tag == kMaxUpTag ? kNudgeStep : -kNudgeStep;
        const double v =
            calvento::DecodeFrequency(ReadParameter(calvento::kMaxFrequencyId, 0.0)) + step;
        CommitMaxField(std::min(v, limit));
    }
}

namespace
{

// The parameter that an edit of the control with `tag` touches; null for none.
const char* EditedParameter(int32 tag)
{
    if (tag >= kFirstSwitchTag && tag <= kLastToolTag)
        return calvento::kToolParameterIds[tag - 1];
    switch (tag)
    {
    case kMinFieldTag:
        return calvento::kMinFrequencyId;
    case kMaxFieldTag:
        return calvento::kMaxFrequencyId;
    case kRangeSwitchTag:
        return calvento::kBandSwitchId;
    default:
        return nullptr;
    }
}

} // namespace

void DemoGain_View::controlBeginEdit(CControl* control)
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    const char* id = control != nullptr ? EditedParameter(control->getTag()) : nullptr;
    if (parameters != nullptr && id != nullptr)
        parameters->TouchParameter(id);
}

void DemoGain_View::controlEndEdit(CControl* control)
{
    AAX_IEffectParameters* parameters = GetEffectParameters();
    const char* id = control != nullptr ? EditedParameter(control->getTag()) : nullptr;
#ifdef CALVENTO_FAULT_LISTENER_FORGETS_RELEASE
    // A fault for the validator's tests only (tests/host/validate): the edit's release is
    // forgotten.
    (void)parameters;
    (void)id;
#else
    if (parameters != nullptr && id != nullptr)
        parameters->ReleaseParameter(id);
#endif
}
