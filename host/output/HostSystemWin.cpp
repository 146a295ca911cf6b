/*
 * Answers the output code's questions to Windows through the ANSI Win32 calls: what stands at a
 * path, whether two paths are one file, whether a process still runs, and how a finished file
 * moves into place. Identities come from the volume serial number and file index, read through a
 * handle opened for attributes only, so a file that others hold open can still be identified.
 * Failures come back as return values, with a text in `error` where a function fills one. The
 * unnamed-file functions refuse, which sends OutputFile to a named temporary file.
 */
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
    // The content has to reach the disk before the rename; otherwise a power loss could leave the
    // final name on data that was never stored. FlushFileBuffers needs a handle with write access,
    // hence GENERIC_WRITE although nothing is written here.
    if (durable)
    {
        const HANDLE file = CreateFileA(from.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        const bool flushed = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
        // Taken before CloseHandle, which could replace the error of the failed open or flush.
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
    // MOVEFILE_COPY_ALLOWED is left out, so a move to another volume fails instead of turning into
    // a copy that a crash could cut short.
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
        // "C:name" gives "C:", the current folder of that drive.
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    }
    // A root keeps its separator: "C:\name" gives "C:\" and "\name" gives "\", while "C:\a\name"
    // gives "C:\a". A bare "C:" would mean the drive's current folder, not its root.
    return end == 0 || path[end - 1] == ':' ? path.substr(0, end + 1) : path.substr(0, end);
}

// The identity of an existing file or folder, or an empty text.
std::string HandleIdentity(const std::string& path)
{
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileA open a folder. Links are followed, so a
    // link and its target give the same identity.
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
    // A file index is unique only within its volume, so the serial number goes in front. The
    // colons keep 1 and 23 from reading like 12 and 3.
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

} // namespace

namespace
{

// `path` as the system itself resolves it: the full path name (trailing dots and spaces of a
// name dropped, "." and ".." resolved, unless the path starts with \\?\, which the system
// takes as written), without a stream name (`name:stream` is a part of the file `name`).
std::string NormalisedPath(const std::string& path)
{
    char full[4096];
    const DWORD length = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    // The call returns 0 on failure and the needed size when the buffer is too small, so both
    // tests must hold before `full` is used; otherwise the path stays as given.
    std::string result = length > 0 && length < sizeof full ? std::string(full, length) : path;
    const size_t name = result.find_last_of("\\/");
    // The search starts after the last separator: in "C:\a\f" the drive's colon is not found,
    // while "C:\a\f:s" is cut to "C:\a\f".
    const size_t colon = result.find(':', name == std::string::npos ? 0 : name + 1);
    // A drive's colon ("C:name") comes before any separator; a stream's after the last one.
    if (colon != std::string::npos && name != std::string::npos && colon > name)
    {
        result.erase(colon);
    }
    return result;
}

// The long form of a name within `folder`, or `name` itself when no file has it.
std::string LongName(const std::string& path)
{
    char full[4096];
    const DWORD length = GetLongPathNameA(path.c_str(), full, sizeof full);
    return length > 0 && length < sizeof full ? std::string(full, length) : path;
}

} // namespace

// Gives one of three forms, whose first words keep them from matching each other: "file V:H:L" for
// something that exists, "in V:H:L/name" for a missing name in an existing folder, and "path ..."
// when neither can be identified. Thus "Out.wav" and ".\OUT.WAV", both missing, compare equal
// before either is made.
std::string FileIdentity(const std::string& given)
{
    const std::string path = NormalisedPath(given);
    const std::string file = HandleIdentity(path);
    if (!file.empty())
    {
        return "file " + file;
    }
    // The error left by the failed open; a Win32 call placed before this line could replace it.
    const DWORD missing = GetLastError();
    const size_t end = path.find_last_of("\\/");
    std::string name = end == std::string::npos ? path : path.substr(end + 1);
    // Names compare as the file system does: without regard to case.
    for (char& c : name)
    {
        if (c >= 'A' && c <= 'Z')
        {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    // ERROR_FILE_NOT_FOUND means that the folder was reached and only the name is missing. Other
    // errors say nothing sure about the folder, so the path text is used.
    const std::string folder =
        missing == ERROR_FILE_NOT_FOUND ? HandleIdentity(LongName(FolderOf(path))) : std::string();
    return folder.empty() ? "path " + path : "in " + folder + "/" + name;
}

// All facts come from one handle, so they describe a single file even if the path is replaced
// meanwhile. When the file cannot be opened or queried, `facts` goes back as it was made.
FileFacts InspectFile(const std::string& path)
{
    FileFacts facts;
    const HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
    {
        return facts;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known)
    {
        return facts;
    }
    facts.exists = true;
    // The same form as FileIdentity gives for an existing file, so the two can be compared.
    facts.identity = "file " + std::to_string(info.dwVolumeSerialNumber) + ":" +
                     std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
    // The high half counts units of 2^32 bytes: high 1 and low 5 give 4294967301. The cast comes
    // first, since shifting a 32-bit value by 32 is undefined.
    facts.size = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    // Stays a FILETIME count, 100-nanosecond steps since 1601, not a Unix time.
    facts.modified = static_cast<long long>(
        (static_cast<unsigned long long>(info.ftLastWriteTime.dwHighDateTime) << 32) |
        info.ftLastWriteTime.dwLowDateTime);
    facts.links = info.nNumberOfLinks;
    return facts;
}

// Works by best effort and reports nothing: a step that fails leaves the replacement with the
// access it already has, and a missing original leaves it untouched.
void KeepFileAccess(const std::string& original, const std::string& replacement)
{
    const DWORD attributes = GetFileAttributesA(original.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        return;
    }
    const DWORD kept = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                     FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
    // FILE_ATTRIBUTE_NORMAL is valid only alone, so it stands for "none of the kept bits". Other
    // bits of the original, read-only among them, are not carried over.
    SetFileAttributesA(replacement.c_str(), kept == 0 ? FILE_ATTRIBUTE_NORMAL : kept);
    // The security descriptor: the access list always, owner and group where allowed.
    const SECURITY_INFORMATION parts =
        DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION;
    DWORD needed = 0;
    // This call has no buffer and is expected to fail; its result is the size in `needed`.
    GetFileSecurityA(original.c_str(), parts, nullptr, 0, &needed);
    if (needed == 0)
    {
        return;
    }
    std::string descriptor(needed, '\0');
    if (!GetFileSecurityA(original.c_str(), parts, descriptor.data(), needed, &needed))
    {
        return;
    }
    // Setting the owner can need a privilege, and a refusal fails the whole call, so the second
    // try sets the access list alone.
    if (!SetFileSecurityA(replacement.c_str(), parts, descriptor.data()))
    {
        SetFileSecurityA(replacement.c_str(), DACL_SECURITY_INFORMATION, descriptor.data());
    }
}

OutputTarget InspectOutputPath(const std::string& path)
{
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        const DWORD error = GetLastError();
        // Only these two errors prove that nothing is there. Any other, such as a refused access,
        // may hide something, so the path does not count as free.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        {
            return OutputTarget::Missing;
        }
        return OutputTarget::NotAFile;
    }
    // Tested before the folder bit, because a link to a folder carries both.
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

// The negative result makes the OutputFile constructor fall back to a named temporary file, so its
// commit() does not come to NameUnnamedFile here.
int OpenUnnamedFile(const std::string&, std::string&)
{
    return -1;
}

bool NameUnnamedFile(int, const std::string&, std::string& error)
{
    error = "no unnamed files here";
    return false;
}

void CloseUnnamedFile(int) {}

// Every doubt counts as running, because SweepAbandonedFiles deletes the files of processes that
// do not run.
bool ProcessRuns(unsigned long id)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (process == nullptr)
    {
        // No such process (an access refusal means one runs).
        return GetLastError() != ERROR_INVALID_PARAMETER;
    }
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so the exit code
    // decides. A process that ended with the value of STILL_ACTIVE (259) counts as running.
    const bool ended = GetExitCodeProcess(process, &code) && code != STILL_ACTIVE;
    CloseHandle(process);
    return !ended;
}

unsigned long ThisProcess()
{
    return GetCurrentProcessId();
}

std::string MachineTag()
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = sizeof name;
    GetComputerNameA(name, &size);
    // An FNV-1a hash of the computer name. Its eight hex digits contain no "-" or ".", the
    // characters at which OwnerOf splits a temporary name.
    unsigned int hash = 2166136261u;
    for (const char* c = name; *c != '\0'; ++c)
    {
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    }
    char text[16];
    std::snprintf(text, sizeof text, "%08x", hash);
    return text;
}

void SetStdoutBinary()
{
    // In text mode the C runtime would write each line feed byte as two bytes and so damage binary
    // output.
    _setmode(_fileno(stdout), _O_BINARY);
}

} // namespace calvento::host
