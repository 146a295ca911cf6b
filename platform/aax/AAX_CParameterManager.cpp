/*
 * Searches the list linearly by identifier text, and lookup by identifier builds on lookup by
 * index: an unknown identifier gives -1, which GetParameter turns into null.
 */
#include "platform/aax/AAX_CParameterManager.h"

#include <cstring>
#include <new>

bool AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    // Owning the pointer before any check means each early return deletes the parameter. If
    // push_back throws, owned has not been moved from and deletes it too.
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned || GetParameterIndex(owned->Identifier()) >= 0)
        return false;
    try
    {
        mParameters.push_back(std::move(owned));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    return true;
}

AAX_IParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[static_cast<size_t>(index)].get();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(AAX_CParamID identifier) const
{
    return GetParameter(GetParameterIndex(identifier));
}

int32_t AAX_CParameterManager::GetParameterIndex(AAX_CParamID identifier) const
{
    if (!identifier)
        return -1;
    for (size_t i = 0; i < mParameters.size(); ++i)
    {
        if (std::strcmp(mParameters[i]->Identifier(), identifier) == 0)
            return static_cast<int32_t>(i);
    }
    return -1;
}
