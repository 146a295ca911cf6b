#pragma once

// An exchange file opened for reading and writing in place, with the checks a server that
// writes files named by its peers needs. The open walks from the profile folder (taken as
// given) to its "Calvento DX" folder and on to the file without following a link at either
// step, so that nothing swapped in while it walks can send it elsewhere; every check is then
// made on what was opened, not on a name: the folder is a real folder, the file already
// exists, is a regular file (not a symbolic link, reparse point, folder or device), has no
// other name (a hard link would let a peer reach a file outside the folder), belongs to the
// user, and is still the folder's entry of that name. All reading and writing goes through
// the open handle. One implementation per platform. Use from one thread at a time.

#include <cstddef>
#include <cstdint>
#include <string>

namespace calvento::companion
{

enum class OpenResult
{
    Opened,
    FolderNotReal, // the folder is missing, not a folder, or a link
    Missing,       // no file of that name
    NotRegular,    // a link, folder, device or other non-regular file
    Linked,        // the file has more than one name
    NotOwned,      // the file belongs to another user
    Moved,         // the file is no longer the folder's entry of that name
    Failed,        // it exists but could not be opened for reading and writing
};

// Whether the plug-in that asked for `fileName` to be processed still waits for it, as its
// claim on the file's index shows (the plug-in's platform/folders IndexClaim): the lock file
// "<stem><n>.lock" is held (Held); the index is marked in flight ("<stem><n>.pending") while
// its lock is free or gone (Gone: the render was interrupted or its host killed); no mark
// (Unknown: a client that keeps no claims, or one that is done).
enum class ClientClaim
{
    Held,
    Gone,
    Unknown,
};
ClientClaim ClientClaimOf(const std::string& profileFolder, const std::string& fileName);

class ExchangeFile
{
public:
    ExchangeFile() = default;
    ~ExchangeFile();
    ExchangeFile(const ExchangeFile&) = delete;
    ExchangeFile& operator=(const ExchangeFile&) = delete;

    // Opens "<profileFolder><separator>Calvento DX<separator><fileName>"; `fileName` is a
    // plain name that the caller has checked (ExchangePath.h).
    OpenResult open(const std::string& profileFolder, const std::string& fileName);
    bool isOpen() const { return mHandle != kClosed; }

    std::uint64_t size() const;
    // Exactly `length` bytes at `offset`; false on an error or a short read.
    bool readAt(std::uint64_t offset, void* data, std::size_t length);
    bool writeAt(std::uint64_t offset, const void* data, std::size_t length);
    bool truncate(std::uint64_t size);
    // Sets the file's modification time to now, its content unchanged: the plug-in takes a
    // file modified after its mark as one the companion is done with.
    bool touch();
    void close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t mHandle = kClosed;
};

} // namespace calvento::companion
