#pragma once

#include "platform/aax/AAX_CEffectParameters.h"

#include <cstdint>

// The plug-in's parameter model: 46 host parameters (bypass, 20 tool switches, 20 preset
// choices, the frequency band, the tool count and the status channel) and the custom data
// block "hmsg". Values, automation and the saved state are the base class's.
class DemoDelay_Parameters : public AAX_CEffectParameters
{
public:
    static constexpr AAX_CTypeID kMessageBlockID = AAX_FourCC("hmsg");
    static constexpr uint32_t kMessageSize = 1000;

    DemoDelay_Parameters();

    // The host's factory: a new model, or null when it cannot be made.
    static AAX_CEffectParameters* Create();

    // [host UI thread] Block "hmsg": copies the message text with its NUL into `data` and stores
    // the byte count (text length + 1) in `written` when given; answers 0. A block too small for
    // the whole text gets AAX_ERROR_BAD_ARGUMENT and nothing is written (neither block nor count);
    // a null block gets AAX_ERROR_NULL_OBJECT. Any other block: AAX_ERROR_UNKNOWN_DATA_BLOCK,
    // nothing written.
    AAX_Result GetCustomData(AAX_CTypeID blockId, uint32_t size, void* data,
                             uint32_t* written) const override;

protected:
    // [host UI thread] Builds the 46 parameters and registers 45 of them with the packet
    // dispatcher; answers 0. When memory runs out it answers AAX_ERROR_NULL_OBJECT with an empty
    // list.
    AAX_Result EffectInit() override;

private:
    void BuildParameters();

    char mMessage[kMessageSize];
};
