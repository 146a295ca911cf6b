/*
 * Answers the host's platform questions through Win32 and the C runtime, reporting a failure as
 * false with an error text or as an empty string.
 */
#include "host/HostSystem.h"

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace calvento::host
{

bool StderrIsTerminal()
{
    return _isatty(_fileno(stderr)) != 0;
}

bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error)
{
    // Without the flag the move fails when the target exists.
    if (!MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
    {
        error = "cannot write " + to + ": Windows error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void SetStdoutBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

std::string ProgramPath()
{
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A length equal to the buffer size means a truncated path.
    if (length == 0 || length >= sizeof path)
    {
        return std::string();
    }
    return std::string(path, length);
}

} // namespace calvento::host
