/*
 * Appends each non-null identifier with its field index, repeats included, and turns a failed
 * allocation into an error code instead of an exception.
 */
#include "platform/aax/AAX_CPacketDispatcher.h"

#include <new>

AAX_Result AAX_CPacketDispatcher::RegisterPacket(AAX_CParamID identifier,
                                                 AAX_CFieldIndex fieldIndex)
{
    if (!identifier)
        return AAX_ERROR_NULL_OBJECT;
    try
    {
        mRegistrations.emplace_back(identifier, fieldIndex);
    }
    catch (const std::bad_alloc&)
    {
        return AAX_ERROR_NULL_OBJECT;
    }
    return AAX_SUCCESS;
}
