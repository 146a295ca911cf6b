#pragma once

// Files opened without following links: the exchange file is created and read back through
// these, so that a link planted at its path, or a companion folder that is itself a link,
// cannot make a render touch a file outside that folder.

#include <cstddef>
#include <cstdint>
#include <string>

namespace calvento::files
{

enum class Access
{
    CreateForWriting, // create, or truncate an existing file to 0 bytes; write only
    Read,             // an existing file; read only
};

enum class Whence
{
    Begin,
    Current,
    End,
};

// One open file of the system, owned: closed by Close or by destruction. Move-only.
class File
{
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    bool IsOpen() const { return mHandle != kNoHandle; }

    // Up to `size` bytes from the current position: the count read, 0 at the end of the file,
    // -1 when the read fails.
    std::int64_t Read(void* bytes, std::size_t size);
    // All `size` bytes at the current position; false when a write fails.
    bool Write(const void* bytes, std::size_t size);
    // All of `first`, then all of `second`, at the current position (POSIX: one gathered
    // write where the system takes it whole); false when a write fails.
    bool Write(const void* first, std::size_t firstSize, const void* second,
               std::size_t secondSize);
    // Moves the position; answers the new position from the start, or -1 on failure.
    std::int64_t Seek(std::int64_t offset, Whence whence);
    // false when the close failed (or nothing was open); the file is closed either way.
    bool Close();

    // Opens `path` (a folder, the separator, a file name) without following links:
    // - the folder, the last part before the file name, must be a folder and not itself a
    //   symbolic link (Windows: not a reparse point), checked on the opened folder;
    // - the file must not be a link (Windows: not a reparse point), checked on the opened file;
    //   it must be a regular file with one name (no hard link elsewhere), or a character
    //   device, which is taken as it is (/dev/null, /dev/full).
    // Other processes may read, write, rename and remove the file while it is open.
    // Returns false, with `file` closed, on any refusal or failure.
    static bool OpenNoFollow(const std::string& path, Access access, File& file);

private:
    friend class Folder;
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t mHandle = kNoHandle;
};

// A folder opened itself, never through a link, and held open: the files in it are opened,
// created and removed relative to what was checked, so a folder swapped for a link after the
// check cannot redirect them. POSIX: a descriptor (O_DIRECTORY | O_NOFOLLOW) and openat,
// fstatat and unlinkat on it. Windows: a handle opened with FILE_FLAG_OPEN_REPARSE_POINT and
// held without delete sharing, so that the folder cannot be renamed, removed or replaced by a
// junction while it is open; its files are reached by the folder's path with their own
// reparse points not followed. Move-only; closed by Close or destruction.
class Folder
{
public:
    Folder() = default;
    ~Folder();
    Folder(Folder&& other) noexcept;
    Folder& operator=(Folder&& other) noexcept;
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    // Opens `path`, which must be a folder and not itself a link or reparse point (folders
    // above it are followed as usual). False, with `folder` closed, otherwise.
    static bool Open(const std::string& path, Folder& folder);

    bool IsOpen() const { return mHandle != kNoHandle; }
    const std::string& Path() const { return mPath; }
    // The descriptor (POSIX) or HANDLE (Windows).
    std::intptr_t Native() const { return mHandle; }
    void Close();

    // Opens the entry `name` of this folder as File::OpenNoFollow opens a path.
    bool OpenFile(const std::string& name, Access access, File& file) const;
    // Removes the entry `name` itself (a link is removed, never what it points to). True when
    // it is gone afterwards, also when there was none.
    bool Remove(const std::string& name) const;
    // The last modification of the entry `name` itself, in nanoseconds since 1970 (the clock
    // of FileClockNow). False when there is no such entry.
    bool ModifiedTime(const std::string& name, std::int64_t& nanoseconds) const;

private:
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t mHandle = kNoHandle;
    std::string mPath;
};

// The time now on the clock of file modification times, in nanoseconds since 1970.
std::int64_t FileClockNow();

// True when `folder` exists as a folder and is not itself a link (Windows: not a reparse
// point). A check by name only; OpenNoFollow checks again on what it opens.
bool IsRealFolder(const std::string& folder);

} // namespace calvento::files
