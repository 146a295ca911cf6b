/*
 * Locates the folder of the running executable and runs another program to its end without a
 * console window. The two functions share no state and signal failure only through the result, an
 * empty string or false.
 */
#include "platform/process/ProcessStart.h"

#include <windows.h>

#include <vector>

namespace calvento::process
{

std::string OwnProgramFolder()
{
    // Long-path installations can exceed MAX_PATH: grow until the name fits.
    std::vector<char> path(MAX_PATH);
    while (true)
    {
        const DWORD size = static_cast<DWORD>(path.size());
        // A truncated name fills the whole buffer, so only a length below size is a complete path.
        // The size doubles from 260 to 520 and so on; 33280 is the last one tried.
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
        if (length == 0)
            return {};
        if (length < size)
        {
            std::string file(path.data(), length);
            const std::size_t slash = file.find_last_of("\\/");
            if (slash == std::string::npos)
                return {};
            // The separator stays, so a file name can be appended directly: "C:\a\b.exe" gives
            // "C:\a\".
            return file.substr(0, slash + 1);
        }
        if (size >= 32768)
            return {};
        path.resize(size * 2);
    }
}

bool StartAndWait(const std::string& program, std::string& commandLine,
                  const std::string& workingFolder)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    ZeroMemory(&process, sizeof process);

    // The command line must be a writable buffer, hence the non-const reference. A null folder
    // lets the child inherit the caller's current one.
    if (!CreateProcessA(
            program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr,
            workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
        return false;

    // Waits without a time limit; true means the program started and ended, whatever its exit
    // code.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    return true;
}

} // namespace calvento::process
