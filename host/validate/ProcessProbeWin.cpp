/*
 * Answers the same questions through the C runtime's heap walk and the Win32 process calls; none
 * of the functions keeps state.
 */
#include "host/validate/ProcessProbe.h"

#include <windows.h>

#include <malloc.h>
#include <psapi.h>

namespace calvento::host::validate
{

void PrepareHeapCount(char**) {}

int64_t HeapBytesInUse()
{
    // The C runtime's heap, which the program and the plug-in library both allocate from.
    _HEAPINFO entry{};
    int64_t used = 0;
    int status;
    // The zeroed entry starts the walk at the first block. A walk that stops on any status other
    // than end or empty discards the sum and gives -1.
    while ((status = _heapwalk(&entry)) == _HEAPOK)
    {
        if (entry._useflag == _USEDENTRY)
            used += static_cast<int64_t>(entry._size);
    }
    return status == _HEAPEND || status == _HEAPEMPTY ? used : -1;
}

int64_t ResidentBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return static_cast<int64_t>(counters.WorkingSetSize);
}

int64_t OpenHandles()
{
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int64_t>(count) : -1;
}

int64_t GdiObjects()
{
    return static_cast<int64_t>(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS));
}

bool LibraryMapped(const std::string& path)
{
    // This lookup does not raise the library's reference count, so asking cannot keep it loaded.
    return GetModuleHandleA(path.c_str()) != nullptr;
}

} // namespace calvento::host::validate
