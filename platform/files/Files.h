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
    static constexpr std::intptr_t kNoHandle = -1;
    std::intptr_t mHandle = kNoHandle;
};

// True when `folder` exists as a folder and is not itself a link (Windows: not a reparse
// point). A check by name only; OpenNoFollow checks again on what it opens.
bool IsRealFolder(const std::string& folder);

} // namespace calvento::files
