// Compiled into the plug-in library itself (not a static library, whose unreferenced
// objects the linker would drop).
#include "platform/aax/AAX_Module.h"

#include <windows.h>

#ifdef __GLIBCXX__
namespace __gnu_cxx
{
// The C++ runtime linked into this library gives back the memory it holds for its whole life
// (the emergency pool for exceptions, some 73 KB).
void __freeres();
} // namespace __gnu_cxx
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH)
        AAX_Module::SetHandle(instance);
#ifdef __GLIBCXX__
    // Unloaded by FreeLibrary (not the process's end): the library's own copy of the C++
    // runtime would otherwise leave its memory behind at every load and unload.
    if (reason == DLL_PROCESS_DETACH && reserved == nullptr)
        __gnu_cxx::__freeres();
#else
    (void)reserved;
#endif
    return TRUE;
}
