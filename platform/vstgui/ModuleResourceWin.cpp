/*
 * Copies a numbered PNG resource out of the module's own image into a byte vector; there is no
 * file path to report.
 */
#include "platform/vstgui/ModuleResource.h"

#include "platform/vstgui/win/ModuleHandle.h"

namespace VSTGUI
{

std::string moduleResourcePath(int32)
{
    return std::string();
}

bool loadModuleResource(int32 id, std::vector<uint8_t>& bytes)
{
    const HMODULE module = win::thisModuleHandle();
    if (module == nullptr)
        return false;
    HRSRC resource = FindResourceA(module, MAKEINTRESOURCEA(id), "PNG");
    if (resource == nullptr)
        return false;
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
    // A size of 0 also means that SizeofResource failed. On each failure path bytes keeps its
    // former contents.
    if (data == nullptr || size == 0)
        return false;
    const auto* first = static_cast<const uint8_t*>(data);
    // The locked data belongs to the module and needs no release; the copy makes bytes independent
    // of it.
    bytes.assign(first, first + size);
    return true;
}

} // namespace VSTGUI
