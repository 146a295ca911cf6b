#include "plugin/link/PublishStatus.h"

#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

namespace calvento
{
#ifdef CALVENTO_FAULT_STATUS_SHORTCUT
extern int gStatusShortcut;
#endif
namespace
{

AAX_Result SetStatusParameter(AAX_IEffectParameters* parameters, int code)
{
    if (parameters == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    const AAX_Result result =
        parameters->SetParameterNormalizedValue(kStatusId, EncodeWholeNumber(code));
#ifdef CALVENTO_FAULT_STATUS_SHORTCUT
    // A fault for the validator's tests only (tests/host/validate): the status also goes to the
    // editor through a plain variable, past the parameter model, from the render's thread.
    gStatusShortcut = code;
#endif
    return result;
}

} // namespace

#ifdef CALVENTO_FAULT_STATUS_SHORTCUT
int gStatusShortcut = 0;
#endif

AAX_Result PublishStatus(AAX_IEffectParameters* parameters, int code, bool& renderOk)
{
    renderOk = false;
    return SetStatusParameter(parameters, code);
}

AAX_Result PublishRunStarted(AAX_IEffectParameters* parameters)
{
    return SetStatusParameter(parameters, kStatusRunStarted);
}

} // namespace calvento
