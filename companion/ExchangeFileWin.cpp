// Exchange file on Windows file handles.

#include "companion/ExchangeFile.h"

#include <windows.h>

namespace calvento::companion
{
namespace
{

HANDLE nativeHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

constexpr DWORD kPiece = DWORD{1} << 30;

constexpr DWORD kNotRegular =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED position{};
    position.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
    position.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return position;
}

} // namespace

ExchangeFile::~ExchangeFile()
{
    close();
}

OpenResult ExchangeFile::open(const std::string& path, const std::string& folder)
{
    close();
    const DWORD folderAttributes = GetFileAttributesA(folder.c_str());
    if (folderAttributes == INVALID_FILE_ATTRIBUTES ||
        (folderAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (folderAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return OpenResult::FolderNotReal;

    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenResult::Missing
                                                                              : OpenResult::Failed;
    }
    if ((attributes & kNotRegular) != 0)
        return OpenResult::NotRegular;

    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target; the checks on
    // the open handle then see what was really opened.
    const HANDLE opened = CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (opened == INVALID_HANDLE_VALUE)
        return OpenResult::Failed;
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(opened) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(opened, &information) ||
        (information.dwFileAttributes & kNotRegular) != 0)
    {
        CloseHandle(opened);
        return OpenResult::NotRegular;
    }
    handle_ = reinterpret_cast<std::intptr_t>(opened);
    return OpenResult::Opened;
}

std::uint64_t ExchangeFile::size() const
{
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(nativeHandle(handle_), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

bool ExchangeFile::readAt(std::uint64_t offset, void* data, std::size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (isOpen() && length > 0)
    {
        const DWORD piece = length < kPiece ? static_cast<DWORD>(length) : kPiece;
        OVERLAPPED position = at(offset);
        DWORD got = 0;
        if (!ReadFile(nativeHandle(handle_), bytes, piece, &got, &position) || got == 0)
            return false;
        bytes += got;
        offset += got;
        length -= got;
    }
    return isOpen();
}

bool ExchangeFile::writeAt(std::uint64_t offset, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (isOpen() && length > 0)
    {
        const DWORD piece = length < kPiece ? static_cast<DWORD>(length) : kPiece;
        OVERLAPPED position = at(offset);
        DWORD put = 0;
        if (!WriteFile(nativeHandle(handle_), bytes, piece, &put, &position) || put == 0)
            return false;
        bytes += put;
        offset += put;
        length -= put;
    }
    return isOpen();
}

bool ExchangeFile::truncate(std::uint64_t size)
{
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(size);
    return isOpen() && SetFilePointerEx(nativeHandle(handle_), position, nullptr, FILE_BEGIN) &&
           SetEndOfFile(nativeHandle(handle_));
}

void ExchangeFile::close()
{
    if (isOpen())
        CloseHandle(nativeHandle(handle_));
    handle_ = kClosed;
}

} // namespace calvento::companion
