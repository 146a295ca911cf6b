#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_CString.h"
#include "platform/aax/AAX_SPlugInChunk.h"

class AAX_IAutomationDelegate;
class AAX_IController;

// The host's view of a plug-in instance's parameter model. The editor and the render
// processor reach the parameters only through this interface, by identifier text.
//
// Operations after the first five are the host's side (enumeration, custom data, saved
// state). They have default bodies answering AAX_ERROR_UNIMPLEMENTED so that small test doubles
// need to implement only what they use; AAX_CEffectParameters implements them all.
class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    // AAX_ERROR_INVALID_PARAMETER_ID for an identifier that is not in the list; *value is then
    // untouched.
    virtual AAX_Result GetParameterNormalizedValue(AAX_CParamID id, double* value) const = 0;
    // Hands the value to the host's automation, which applies it through
    // UpdateParameterNormalizedValue (at once or later, as the host decides).
    virtual AAX_Result SetParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    // Applies a value that the host has accepted.
    virtual AAX_Result UpdateParameterNormalizedValue(AAX_CParamID id, double value) = 0;
    virtual AAX_Result TouchParameter(AAX_CParamID id) = 0;
    virtual AAX_Result ReleaseParameter(AAX_CParamID id) = 0;

    // [host UI thread] Binds the host's controller and automation (either may be null) and builds
    // the parameters. Called once, before any other operation.
    virtual AAX_Result Initialize(AAX_IController*, AAX_IAutomationDelegate*)
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }

    // [host UI thread] Enumeration, by index and by identifier.
    virtual AAX_Result GetNumberOfParameters(int32_t*) const { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result GetMasterBypassParameter(AAX_CString*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterIndex(AAX_CParamID, int32_t*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterIDFromIndex(int32_t, AAX_CString*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterName(AAX_CParamID, AAX_CString*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterIsAutomatable(AAX_CParamID, bool*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterNumberOfSteps(AAX_CParamID, int32_t*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterType(AAX_CParamID, AAX_EParameterType*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterDefaultNormalizedValue(AAX_CParamID, double*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result SetParameterDefaultNormalizedValue(AAX_CParamID, double)
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    // Display text of the current value, or of a given normalized value; maxLength > 0 cuts.
    virtual AAX_Result GetParameterValueString(AAX_CParamID, AAX_CString*, int32_t) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetParameterStringFromValue(AAX_CParamID, double, AAX_CString*,
                                                   int32_t) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    // The normalized value that a display text stands for (AAX_ERROR_INVALID_STRING_CONVERSION when
    // it stands for none).
    virtual AAX_Result GetParameterValueFromString(AAX_CParamID, double*, const AAX_CString&) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }

    // [host UI thread] Custom data blocks, addressed by four-character code.
    virtual AAX_Result GetCustomData(AAX_CTypeID, uint32_t, void*, uint32_t*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result SetCustomData(AAX_CTypeID, uint32_t, const void*)
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }

    // [host UI thread] Saved state.
    virtual AAX_Result GetNumberOfChunks(int32_t*) const { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result GetChunkIDFromIndex(int32_t, AAX_CTypeID*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result GetChunkSize(AAX_CTypeID, uint32_t*) { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) { return AAX_ERROR_UNIMPLEMENTED; }
    virtual AAX_Result SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk*, AAX_CBoolean*) const
    {
        return AAX_ERROR_UNIMPLEMENTED;
    }
};
