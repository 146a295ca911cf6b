#include "host/output/HostSystem.h"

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

bool MoveFileOnto(const std::string& from, const std::string& to, std::string& error, bool durable)
{
    if (durable)
    {
        const HANDLE file = CreateFileA(from.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
        const DWORD code = GetLastError();
        if (file != INVALID_HANDLE_VALUE)
        {
            CloseHandle(file);
        }
        if (!flushed)
        {
            error = "cannot write " + to + ": flushing it to the disk failed: Windows error " +
                    std::to_string(code);
            return false;
        }
    }
    // MOVEFILE_WRITE_THROUGH: the call returns once the move is on the disk.
    const DWORD flags = MOVEFILE_REPLACE_EXISTING | (durable ? MOVEFILE_WRITE_THROUGH : 0);
    if (!MoveFileExA(from.c_str(), to.c_str(), flags))
    {
        error = "cannot write " + to + ": Windows error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

namespace
{

// The folder part of `path` ("." for a bare name).
std::string FolderOf(const std::string& path)
{
    const size_t end = path.find_last_of("\\/");
    if (end == std::string::npos)
    {
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    return end == 0 || path[end - 1] == ':' ? path.substr(0, end + 1) : path.substr(0, end);
}

// The identity of an existing file or folder, or an empty text.
std::string HandleIdentity(const std::string& path)
{
    const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return std::string();
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
    {
        return std::string();
    }
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

} // namespace

std::string FileIdentity(const std::string& path)
{
    const std::string file = HandleIdentity(path);
    if (!file.empty())
    {
        return "file " + file;
    }
    const DWORD missing = GetLastError();
    const size_t end = path.find_last_of("\\/:");
    std::string name = end == std::string::npos ? path : path.substr(end + 1);
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    const std::string folder =
        missing == ERROR_FILE_NOT_FOUND ? HandleIdentity(FolderOf(path)) : std::string();
    return folder.empty() ? "path " + path : "in " + folder + "/" + name;
}

OutputTarget InspectOutputPath(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        {
            return OutputTarget::Missing;
        }
        return OutputTarget::NotAFile;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
    {
        return OutputTarget::Link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    {
        return OutputTarget::Folder;
    }
    // A device name (NUL, CON, COM1, ...) is no file on the disk.
    const HANDLE handle = CreateFileA(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return OutputTarget::NotAFile;
    }
    const DWORD type = GetFileType(handle);
    CloseHandle(handle);
    return type == FILE_TYPE_DISK ? OutputTarget::RegularFile : OutputTarget::NotAFile;
}

void SetStdoutBinary()
{
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace calvento::host
