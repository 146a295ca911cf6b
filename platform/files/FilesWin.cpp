/*
 * Opens, reads, writes, dates and removes files through Win32 handles, taking a reparse point as
 * itself and refusing to open it as a file or folder. File::OpenNoFollow splits the path, opens
 * the folder as a Folder and asks that for the file. The Folder's handle pins the folder while its
 * entries are reached by path, so it has to stay open until the file is. Handles are checked after
 * they are opened and stored only when they pass; otherwise they are closed at once. File times
 * and the current time go through one conversion, so they can be subtracted from each other.
 */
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

// Win32 takes both separators, so a path is cut at either.
bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// The folder part of `path`; false when there is no file name after the last separator.
bool FolderOf(const std::string& path, std::string& folder)
{
    std::size_t end = path.find_last_of("\\/");
    // A bare name has no separator and is refused too; a file in the current folder is given as
    // ".\name".
    if (end == std::string::npos || end + 1 == path.size())
        return false;
    const std::string name = path.substr(end + 1);
    if (name == "." || name == "..")
        return false;
    // A run of separators is dropped whole: "C:\a\\b" gives "C:\a". For "C:\b" this leaves "C:",
    // which becomes "C:\" below, and for "\b" it leaves nothing, which becomes "\".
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
    // At the end of a file ReadFile succeeds with a count of 0, which keeps the end apart from a
    // failure.
    return static_cast<std::int64_t>(count);
}

bool File::Write(const void* bytes, std::size_t size)
{
    if (!IsOpen())
        return false;
    const char* at = static_cast<const char*>(bytes);
    while (size > 0)
    {
        // WriteFile takes its length as a DWORD, so a large buffer goes out in pieces of at most 2
        // GiB - 1: 5 GiB takes three calls when each is written whole.
        const DWORD now = size > 0x7fffffffu ? 0x7fffffffu : static_cast<DWORD>(size);
        DWORD count = 0;
        // A call that succeeds but moves nothing counts as a failure, or the loop would never end.
        if (!WriteFile(AsHandle(mHandle), at, now, &count, nullptr) || count == 0)
            return false;
        at += count;
        size -= count;
    }
    return true;
}

// Two writes one after the other: when the second fails, the bytes of the first are already in the
// file.
bool File::Write(const void* first, std::size_t firstSize, const void* second,
                 std::size_t secondSize)
{
    return Write(first, firstSize) && Write(second, secondSize);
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
    // Cleared before the close, so that neither a later Close nor the destructor closes the same
    // handle value again, even when CloseHandle fails.
    mHandle = kNoHandle;
    return CloseHandle(handle) != 0;
}

bool File::OpenNoFollow(const std::string& path, Access access, File& file)
{
    file.Close();
    std::string folderPath;
    if (!FolderOf(path, folderPath))
        return false;
    // Lives until the return, so the folder is held while the file in it is opened; afterwards the
    // file's own handle is enough.
    Folder folder;
    return Folder::Open(folderPath, folder) &&
           folder.OpenFile(path.substr(path.find_last_of("\\/") + 1), access, file);
}

// CreateFileA opens a folder only with FILE_FLAG_BACKUP_SEMANTICS. With
// FILE_FLAG_OPEN_REPARSE_POINT it opens a link itself, so the attributes read below are those of
// the link and not of its target.
bool Folder::Open(const std::string& path, Folder& folder)
{
    folder.Close();
    if (path.empty())
        return false;
    // Held without delete sharing: while it is open the folder cannot be renamed away,
    // removed, or replaced by a link or junction.
    const HANDLE handle = CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool realFolder = HandleInformation(handle, info) &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
                            (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
    if (!realFolder)
    {
        CloseHandle(handle);
        return false;
    }
    folder.mHandle = reinterpret_cast<std::intptr_t>(handle);
    folder.mPath = path;
    return true;
}

void Folder::Close()
{
    if (IsOpen())
        CloseHandle(AsHandle(mHandle));
    mHandle = kNoHandle;
    mPath.clear();
}

namespace
{

// Keeps a name inside its folder: a separator would lead elsewhere, and a colon would name a drive
// or an alternate data stream, as in "a.bin:x".
bool PlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("\\/:") == std::string::npos;
}

// `folder` must not be empty, since back() is called on it. Folder::Open refuses an empty path, so
// callers test IsOpen first.
std::string EntryPath(const std::string& folder, const std::string& name)
{
    return IsSeparator(folder.back()) ? folder + name : folder + '\\' + name;
}

std::int64_t UnixNanoseconds(const FILETIME& time)
{
    // 100 ns steps since 1601.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t kTicksFrom1601To1970 = 116444736000000000LL;
    // Subtract first: the ticks of 1970 times 100 would already overflow 64 signed bits. One
    // second after 1970 is 10,000,000 ticks past the constant and gives 1,000,000,000.
    return (ticks - kTicksFrom1601To1970) * 100;
}

} // namespace

bool Folder::OpenFile(const std::string& name, Access access, File& file) const
{
    file.Close();
    if (!IsOpen() || !PlainName(name))
        return false;
    const std::string path = EntryPath(mPath, name);
    // OPEN_ALWAYS rather than CREATE_ALWAYS: what is there is checked before it is truncated.
    const bool writing = access == Access::CreateForWriting;
    // A link at the path is opened itself, not followed, so that the attribute check below can
    // refuse it.
    const HANDLE handle =
        CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ, kShareAll, nullptr,
                    writing ? OPEN_ALWAYS : OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;

    const DWORD type = GetFileType(handle);
    // A character device is taken without further checks; a pipe is neither of the two accepted
    // types and is refused.
    bool usable = type == FILE_TYPE_CHAR;
    BY_HANDLE_FILE_INFORMATION info{};
    if (type == FILE_TYPE_DISK)
    {
        // SetEndOfFile comes last, so a file that fails an earlier check keeps its contents. The
        // new handle's position is 0, so the file is cut to 0 bytes.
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

bool Folder::Remove(const std::string& name) const
{
    if (!IsOpen() || !PlainName(name))
        return false;
    // DeleteFileA removes a symbolic link itself, never its target.
    const std::string path = EntryPath(mPath, name);
    if (DeleteFileA(path.c_str()))
        return true;
    const DWORD error = GetLastError();
    // Either error means that there is no such entry, which is the result asked for.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool Folder::ModifiedTime(const std::string& name, std::int64_t& nanoseconds) const
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    // IsOpen is tested before EntryPath runs, as a closed folder has an empty path.
    if (!IsOpen() || !PlainName(name) ||
        !GetFileAttributesExA(EntryPath(mPath, name).c_str(), GetFileExInfoStandard, &data))
        return false;
    nanoseconds = UnixNanoseconds(data.ftLastWriteTime);
    return true;
}

std::int64_t FileClockNow()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return UnixNanoseconds(now);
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
