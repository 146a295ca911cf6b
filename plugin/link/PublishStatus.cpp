#include "plugin/link/PublishStatus.h"

#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "plugin/protocol/ValueEncoding.h"

namespace calvento
{
namespace
{

AAX_Result SetStatusParameter(AAX_IEffectParameters* parameters, int code)
{
    if (parameters == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return parameters->SetParameterNormalizedValue(kStatusId, EncodeWholeNumber(code));
}

} // namespace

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
