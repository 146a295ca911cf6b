/*
 * Keeps at most one counted host reference in a file-local pointer; a second Set with a non-null
 * host leaves the first in place.
 */
#include "platform/aax/AAX_HostServices.h"

namespace
{
IACFUnknown* sHost = nullptr;
}

void AAX_HostServices::Set(IACFUnknown* host)
{
    if (host == nullptr)
    {
        Release();
        return;
    }
    if (sHost != nullptr)
        return;
    host->AddRef();
    sHost = host;
}

void AAX_HostServices::Release()
{
    if (sHost != nullptr)
        sHost->Release();
    sHost = nullptr;
}

bool AAX_HostServices::IsHeld()
{
    return sHost != nullptr;
}
