/*
 * Holds one process-wide pointer, null until set, without any locking.
 */
#include "platform/aax/AAX_Module.h"

namespace
{
void* sModule = nullptr;
}

void* AAX_Module::Handle()
{
    return sModule;
}

void AAX_Module::SetHandle(void* handle)
{
    sModule = handle;
}
