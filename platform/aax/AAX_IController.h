#pragma once

#include "platform/aax/AAX.h"

// What the host tells a plug-in instance about its context.
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    virtual AAX_Result GetSampleRate(float* sampleRate) const = 0;
};
