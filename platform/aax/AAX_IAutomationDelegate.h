#pragma once

#include "platform/aax/AAX.h"

// The host's automation, as the library sees it. AAX_CEffectParameters posts every value
// change that a plug-in part asks for here; the host decides when to apply it and then calls
// UpdateParameterNormalizedValue on the effect parameters (at once, inside the post, or later
// from its own loop). Called from whichever thread made the change.
class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result PostSetValueRequest(AAX_CParamID identifier, double normalizedValue) = 0;
    virtual AAX_Result PostTouchRequest(AAX_CParamID identifier) = 0;
    virtual AAX_Result PostReleaseRequest(AAX_CParamID identifier) = 0;
};
