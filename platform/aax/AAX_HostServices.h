#pragma once

#include "platform/aax/ACFAPI.h"

// The module's one wrapper around the host's services interface, made at start-up and
// released at shutdown. Only the module's start-up and shutdown exports touch it.
namespace AAX_HostServices
{
// Makes the wrapper (keeping a reference to `host`) unless one is held already; a null
// `host` releases a held wrapper instead.
void Set(IACFUnknown* host);
void Release();
bool IsHeld();
} // namespace AAX_HostServices
