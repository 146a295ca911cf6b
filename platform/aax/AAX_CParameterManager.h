#pragma once

#include "platform/aax/AAX_IParameter.h"

#include <cstdint>
#include <memory>
#include <vector>

// The parameter list in index order: the order in which parameters were added is the order
// in which the host enumerates them and in which the saved state lists them. The manager
// owns its parameters and deletes them with itself.
class AAX_CParameterManager
{
public:
    // Takes ownership, also when it fails. False for a null parameter, for an identifier that
    // is already in the list, or when the list cannot grow; the list is then unchanged.
    bool AddParameter(AAX_IParameter* parameter);
    void RemoveAllParameters() { mParameters.clear(); }

    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }
    // Null for an index outside the list.
    AAX_IParameter* GetParameter(int32_t index) const;
    // Null, or -1, for an identifier that is not in the list (and for a null identifier).
    AAX_IParameter* GetParameterByID(AAX_CParamID identifier) const;
    int32_t GetParameterIndex(AAX_CParamID identifier) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> mParameters;
};
