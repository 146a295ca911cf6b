/*
 * Asks the shell for the profile and Program Files folders, and creates folders one level at a
 * time.
 */
#include "platform/folders/Folders.h"

#include <windows.h>

#include <shlobj.h>

#include <cwchar>

namespace calvento
{

const char kPathSeparator = '\\';

namespace
{

bool ShellFolder(int csidl, std::string& folder)
{
    folder.clear();
    char path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path)))
        return false;
    folder = path;
    return !folder.empty();
}

} // namespace

bool GetProfileFolder(std::string& folder)
{
    return ShellFolder(CSIDL_PROFILE, folder);
}

bool GetProgramFilesFolder(std::string& folder)
{
    folder.clear();
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_CURRENT, path)))
        return false;
    const int length = static_cast<int>(wcslen(path));
    // The first call only measures. The length leaves out the terminator, so the size does too and
    // the string gets no stray null; an empty path measures 0 and fails.
    const int size = WideCharToMultiByte(CP_UTF8, 0, path, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return false;
    folder.assign(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, path, length, &folder[0], size, nullptr, nullptr);
    return true;
}

bool EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (CreateDirectoryA(folder.c_str(), nullptr))
        return true;
    // Only an existing entry is looked at further; it may be a file, which does not count.
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set and would pass the folder test, so it is ruled out
    // first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace calvento
