#pragma once

// The module (DLL or program) that holds the toolkit's code: where its window class and its
// resources live.

#include <windows.h>

namespace VSTGUI::win
{

inline HMODULE thisModuleHandle()
{
    static const char kAnchor = 0;
    HMODULE module = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       &kAnchor, &module);
    return module;
}

} // namespace VSTGUI::win
