// Exchange file on Windows file handles.

#include "companion/ExchangeFile.h"

#include "companion/ExchangePath.h"
#include "plugin/protocol/ExchangeNames.h"

#include <windows.h>

namespace calvento::companion
{
namespace
{

// ExchangeFile keeps its handle as an integer; the cast here undoes the one open() makes when it
// stores the handle.
HANDLE nativeHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

// ReadFile and WriteFile take a 32-bit length, so long transfers are cut into pieces of at most 1
// GiB. A request for 2.5 GiB takes three calls, of 1, 1 and 0.5 GiB, if each moves all it was
// asked to.
constexpr DWORD kPiece = DWORD{1} << 30;

constexpr DWORD kNotRegular =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;

// A handle closed when it goes out of scope, unless released.
class Handle
{
public:
    // Takes ownership. INVALID_HANDLE_VALUE, which CreateFileA returns on failure, is accepted and
    // leaves nothing to close.
    explicit Handle(HANDLE handle) : mHandle(handle) {}
    ~Handle()
    {
        if (isOpen())
            CloseHandle(mHandle);
    }
    // A copy would close the same handle a second time.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    bool isOpen() const { return mHandle != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return mHandle; }
    HANDLE release()
    {
        const HANDLE handle = mHandle;
        mHandle = INVALID_HANDLE_VALUE;
        return handle;
    }

private:
    HANDLE mHandle;
};

// Splits a 64-bit offset into the two halves OVERLAPPED wants: 5 GiB, 0x140000000, becomes
// OffsetHigh 1 and Offset 0x40000000.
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

// mHandle is set only after the last check, so after any result but Opened the object is closed,
// even if it held a file before. fileName is appended as it stands; the form of the name is
// checked in CheckExchangePath.
OpenResult ExchangeFile::open(const std::string& profileFolder, const std::string& fileName)
{
    close();
    const std::string folderPath = ExpectedExchangeFolder(profileFolder, WindowsPathStyle());
    // The folder is opened itself (a junction or link is not followed) and held without
    // FILE_SHARE_DELETE while the file is opened, so it cannot be renamed, removed or
    // replaced by a junction meanwhile; the checks are made on the open handle.
    const Handle folder(CreateFileA(
        folderPath.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION folderInformation{};
    if (!folder.isOpen() || !GetFileInformationByHandle(folder.get(), &folderInformation) ||
        (folderInformation.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 ||
        (folderInformation.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return OpenResult::FolderNotReal;

    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself rather than its target; without
    // FILE_SHARE_DELETE the file cannot be renamed or replaced while it is open.
    const std::string path = folderPath + '\\' + fileName;
    Handle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file.isOpen())
    {
        // Read at once, before GetFileAttributesA can overwrite the thread's last error.
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return OpenResult::Missing;
        // Only to word the refusal: a folder cannot be opened this way.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & kNotRegular) != 0
                   ? OpenResult::NotRegular
                   : OpenResult::Failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    // Pipes and character devices are not FILE_TYPE_DISK and stop here, before their attributes
    // are asked for.
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &information) ||
        (information.dwFileAttributes & kNotRegular) != 0)
        return OpenResult::NotRegular;
    // A count of 2 means that a second hard link names the same data, so processing in place would
    // change that file too.
    if (information.nNumberOfLinks != 1)
        return OpenResult::Linked;
    if (information.dwVolumeSerialNumber != folderInformation.dwVolumeSerialNumber)
        return OpenResult::Moved;
    // Without release() the local Handle would close the file on return and leave mHandle naming a
    // dead handle.
    mHandle = reinterpret_cast<std::intptr_t>(file.release());
    return OpenResult::Opened;
}

// 0 also stands for a closed file or a failed query, so it does not prove the file empty.
std::uint64_t ExchangeFile::size() const
{
    LARGE_INTEGER size{};
    if (!isOpen() || !GetFileSizeEx(nativeHandle(mHandle), &size) || size.QuadPart < 0)
        return 0;
    return static_cast<std::uint64_t>(size.QuadPart);
}

// True only when the whole length was read. Meeting the end of the file early gives false, and by
// then some pieces may already be in the buffer. A length of 0 gives true if the file is open.
bool ExchangeFile::readAt(std::uint64_t offset, void* data, std::size_t length)
{
    char* bytes = static_cast<char*>(data);
    while (isOpen() && length > 0)
    {
        const DWORD piece = length < kPiece ? static_cast<DWORD>(length) : kPiece;
        OVERLAPPED position = at(offset);
        DWORD got = 0;
        // A call may move fewer bytes than asked, so the loop advances by got; a got of 0 has to
        // end it, or it would never finish.
        if (!ReadFile(nativeHandle(mHandle), bytes, piece, &got, &position) || got == 0)
            return false;
        bytes += got;
        offset += got;
        length -= got;
    }
    return isOpen();
}

// Mirrors readAt, piece by piece. After false, the first part of the data may already be in the
// file.
bool ExchangeFile::writeAt(std::uint64_t offset, const void* data, std::size_t length)
{
    const char* bytes = static_cast<const char*>(data);
    while (isOpen() && length > 0)
    {
        const DWORD piece = length < kPiece ? static_cast<DWORD>(length) : kPiece;
        OVERLAPPED position = at(offset);
        DWORD put = 0;
        if (!WriteFile(nativeHandle(mHandle), bytes, piece, &put, &position) || put == 0)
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
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer must be moved
    // first. readAt and writeAt pass their own offsets and do not depend on where it is left.
    return isOpen() && SetFilePointerEx(nativeHandle(mHandle), position, nullptr, FILE_BEGIN) &&
           SetEndOfFile(nativeHandle(mHandle));
}

void ExchangeFile::close()
{
    if (isOpen())
        CloseHandle(nativeHandle(mHandle));
    // Makes a repeated close() harmless; open() and the destructor both call it whatever the
    // state.
    mHandle = kClosed;
}

bool ExchangeFile::touch()
{
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    // The null arguments leave the creation and last access times alone; only the last write time
    // changes.
    return isOpen() && SetFileTime(nativeHandle(mHandle), nullptr, nullptr, &now);
}

ClientClaim ClientClaimOf(const std::string& profileFolder, const std::string& fileName)
{
    const std::string extension = kExchangeFileExtension;
    // Keeps the subtraction below from wrapping and the stem from being empty. The extension is
    // cut off by length, not compared.
    if (fileName.size() <= extension.size())
        return ClientClaim::Unknown;
    const std::string stem = fileName.substr(0, fileName.size() - extension.size());
    const std::string folder = ExpectedExchangeFolder(profileFolder, WindowsPathStyle());
    // For Calvento_interface_7.wav the mark is Calvento_interface_7.pending. Without it the lock
    // file is not looked at and says nothing about the client.
    const DWORD mark = GetFileAttributesA((folder + '\\' + stem + ".pending").c_str());
    if (mark == INVALID_FILE_ATTRIBUTES)
        return ClientClaim::Unknown;
    // The plug-in holds its lock file open without sharing, deleted when closed.
    const Handle lock(CreateFileA((folder + '\\' + stem + ".lock").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    // The open could not succeed while another process held the file without sharing, so a lock
    // file that opens is a leftover.
    if (lock.isOpen())
        return ClientClaim::Gone;
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND)
        return ClientClaim::Gone;
    // Access denied counts as held too: Windows reports it for a file that is marked for deletion
    // but still open.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ? ClientClaim::Held
                                                                            : ClientClaim::Unknown;
}

} // namespace calvento::companion
