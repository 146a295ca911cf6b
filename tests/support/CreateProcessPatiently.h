#pragma once

// CreateProcessA for tests under Wine, which now and then fails a start it would make a moment
// later with ERROR_INTERNAL_ERROR. That says nothing about the program being started, so the
// start is tried again a few times before the failure counts. Windows only; same arguments
// and result as CreateProcessA.

#ifdef _WIN32

#include <windows.h>

namespace calvento::test
{

inline BOOL CreateProcessPatiently(const char* program, char* commandLine,
                                   SECURITY_ATTRIBUTES* processAttributes,
                                   SECURITY_ATTRIBUTES* threadAttributes, BOOL inheritHandles,
                                   DWORD flags, void* environment, const char* currentFolder,
                                   STARTUPINFOA* startup, PROCESS_INFORMATION* started)
{
    constexpr int kAttempts = 4;
    for (int attempt = 1;; ++attempt)
    {
        if (CreateProcessA(program, commandLine, processAttributes, threadAttributes,
                           inheritHandles, flags, environment, currentFolder, startup, started))
            return TRUE;
        if (GetLastError() != ERROR_INTERNAL_ERROR || attempt == kAttempts)
            return FALSE;
        Sleep(200);
    }
}

} // namespace calvento::test

#endif
