// Compiled into the plug-in library itself: records the library's base address when the
// dynamic loader maps it.
#include "platform/aax/AAX_Module.h"

#include <dlfcn.h>

namespace
{
struct ModuleEntry
{
    ModuleEntry()
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&AAX_Module::Handle), &info) != 0)
            AAX_Module::SetHandle(info.dli_fbase);
    }
} sModuleEntry;
} // namespace
