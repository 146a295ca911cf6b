/*
 * Translates button and modifier bits between toolkit and host through one table, read in both
 * directions. Toolkit bits become host bits, the host's own are merged in, and the union is mapped
 * back.
 */
#include "platform/aax/vstgui/AAX_CVSTGUIButtonState.h"

namespace
{

struct BitPair
{
    int32_t toolkit;
    uint32_t host;
};

constexpr BitPair kBitPairs[] = {
    {VSTGUI::kShift, AAX_eModifiers_Shift},
    {VSTGUI::kApple, AAX_eModifiers_Control},
    {VSTGUI::kAlt, AAX_eModifiers_Option},
    {VSTGUI::kControl, AAX_eModifiers_Command},
    {VSTGUI::kRButton, AAX_eModifiers_SecondaryButton},
};

} // namespace

AAX_CVSTGUIButtonState AAX_ConvertButtonState(const VSTGUI::CButtonState& buttons,
                                              AAX_IViewContainer* container)
{
    const int32_t state = buttons.getButtonState();
    uint32_t modifiers = 0;
    for (const BitPair& pair : kBitPairs)
        if ((state & pair.toolkit) != 0)
            modifiers |= pair.host;

    if (container != nullptr)
    {
        uint32_t hostModifiers = 0;
        if (container->GetModifiers(&hostModifiers) == AAX_SUCCESS)
            modifiers |= hostModifiers;
    }

    // Starts from the full state, so bits outside the table survive. With only the left button
    // down and Shift reported by the host, the result is the left button plus kShift.
    int32_t adjusted = state;
    for (const BitPair& pair : kBitPairs)
        if ((modifiers & pair.host) != 0)
            adjusted |= pair.toolkit;

    AAX_CVSTGUIButtonState result;
    result.modifiers = modifiers;
    result.buttons = VSTGUI::CButtonState(adjusted);
    return result;
}
