#include "PublishStatus.h"

#include "LinkStatus.h"

namespace calvento
{
namespace
{

AAX_Result SetStatusParameter(AAX_IEffectParameters* parameters, int code)
{
    if (parameters == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    return parameters->SetParameterNormalizedValue(kStatusParameterId, code / 100.0);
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
