#pragma once

// How the render processor reports: its status codes travel to the editor through the
// "Comm" parameter as code / 100.

#include "platform/aax/AAX_IEffectParameters.h"

namespace calvento
{

// [host offline thread] Publishes a render-side failure code (any LinkStatus but
// 30 to 40): "Comm" <- code / 100 through `parameters`, and `renderOk` <- false in the same
// call, also when `parameters` is null or refuses the value. Returns the result of
// SetParameterNormalizedValue, or AAX_ERROR_NULL_OBJECT without parameters.
AAX_Result PublishStatus(AAX_IEffectParameters* parameters, int code, bool& renderOk);

// [host offline thread] Publishes kStatusRunStarted at the start of a run, which
// the editor shows as "no failure". The run is not marked failed.
AAX_Result PublishRunStarted(AAX_IEffectParameters* parameters);

} // namespace calvento
