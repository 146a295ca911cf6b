#include "platform/files/Files.h"

#include <windows.h>

namespace calvento::files
{
namespace
{

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE AsHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The folder part of `path`; false when there is no file name after the last separator.
bool FolderOf(const std::string& path, std::string& folder)
{
    std::size_t end = path.find_last_of("\\/");
    if (end == std::string::npos || end + 1 == path.size())
        return false;
    const std::string name = path.substr(end + 1);
    if (name == "." || name == "..")
        return false;
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    folder = path.substr(0, end);
    // "C:" alone names the drive's current folder; its root is meant.
    if (folder.empty() || folder.back() == ':')
        folder += '\\';
    return true;
}

bool HandleInformation(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return GetFileInformationByHandle(handle, &info) != 0;
}

} // namespace

std::int64_t File::Read(void* bytes, std::size_t size)
{
    if (!IsOpen())
        return -1;
    // ReadFile moves at most 4 GiB - 1 at a time; callers read again for the rest.
    const DWORD wanted = size > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(size);
    DWORD count = 0;
    if (!ReadFile(AsHandle(mHandle), bytes, wanted, &count, nullptr))
        return -1;
    return static_cast<std::int64_t>(count);
}

bool File::Write(const void* bytes, std::size_t size)
{
    if (!IsOpen())
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0)
    {
        const DWORD now = size > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(size);
        DWORD count = 0;
        if (!WriteFile(AsHandle(mHandle), at, now, &count, nullptr) || count == 0)
            return false;
        at += count;
        size -= count;
    }
    return true;
}

std::int64_t File::Seek(std::int64_t offset, Whence whence)
{
    if (!IsOpen())
        return -1;
    const DWORD origin = whence == Whence::Begin     ? FILE_BEGIN
                         : whence == Whence::Current ? FILE_CURRENT
                                                     : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    position.QuadPart = 0;
    if (!SetFilePointerEx(AsHandle(mHandle), distance, &position, origin))
        return -1;
    return position.QuadPart;
}

bool File::Close()
{
    if (!IsOpen())
        return false;
    const HANDLE handle = AsHandle(mHandle);
    mHandle = kNoHandle;
    return CloseHandle(handle) != 0;
}

bool File::OpenNoFollow(const std::string& path, Access access, File& file)
{
    file.Close();
    std::string folderPath;
    if (!FolderOf(path, folderPath))
        return false;

    // The folder stays open, without delete sharing, until the file is open: it cannot be
    // renamed away and replaced by a link in between.
    const HANDLE folder = CreateFileA(
        folderPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool realFolder = HandleInformation(folder, info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (!realFolder)
    {
        CloseHandle(folder);
        return false;
    }

    // OPEN_ALWAYS rather than CREATE_ALWAYS: what is there is checked before it is truncated.
    const bool writing = access == Access::CreateForWriting;
    const HANDLE handle =
        CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, kShareAll, nullptr,
                    writing ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    CloseHandle(folder);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const DWORD type = GetFileType(handle);
    bool usable = type == FILE_TYPE_CHAR;
    if (type == FILE_TYPE_DISK)
    {
        usable = HandleInformation(handle, info) &&
                 (info.dwFileAttributes &
                  (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                 info.nNumberOfLinks == 1 && (!writing || SetEndOfFile(handle));
    }
    if (!usable)
    {
        CloseHandle(handle);
        return false;
    }
    file.mHandle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

bool IsRealFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

} // namespace calvento::files
