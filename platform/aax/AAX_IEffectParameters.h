#pragma once

#include "AAX.h"

// The host's view of a plug-in instance's parameter model. The editor and the render
// processor reach the parameters only through this interface, by identifier text.
class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    // -20001 for an identifier that is not in the list; *value is then untouched.
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    // Hands the value to the host's automation, which applies it through
    // UpdateParameterNormalizedValue (at once or later, as the host decides).
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    // Applies a value that the host has accepted.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;
};
