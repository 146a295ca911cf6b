#pragma once

#include "platform/aax/AAX.h"

#include <string>
#include <utility>
#include <vector>

// Registrations of parameters with the packets that would carry their values to a processing
// component. No processing component exists here, so the dispatcher only records each
// identifier and field index pair, in order, with the default single-value generator.
class AAX_CPacketDispatcher
{
public:
    using Registration = std::pair<std::string, AAX_CFieldIndex>;

    // 0, or AAX_ERROR_NULL_OBJECT for a null identifier or when the record cannot grow.
    AAX_Result RegisterPacket(AAX_CParamID identifier, AAX_CFieldIndex fieldIndex);
    const std::vector<Registration>& Registrations() const { return mRegistrations; }
    void Clear() { mRegistrations.clear(); }

private:
    std::vector<Registration> mRegistrations;
};
