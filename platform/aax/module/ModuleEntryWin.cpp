// Compiled into the plug-in library itself (not a static library, whose unreferenced
// objects the linker would drop).
#include "platform/aax/AAX_Module.h"

#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        AAX_Module::SetHandle(instance);
    return TRUE;
}
