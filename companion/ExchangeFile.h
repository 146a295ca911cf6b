#pragma once

// An exchange file opened for reading and writing in place, with the checks a server that
// writes files named by its peers needs: the file must already exist, be a regular file
// (not a symbolic link, reparse point, folder or device) and sit in a folder that is itself
// a real folder. One implementation per platform. Use from one thread at a time.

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
    Failed,        // it exists but could not be opened for reading and writing
};

class ExchangeFile
{
public:
    ExchangeFile() = default;
    ~ExchangeFile();
    ExchangeFile(const ExchangeFile&) = delete;
    ExchangeFile& operator=(const ExchangeFile&) = delete;

    // `folder` is the folder part of `path` as the caller has already checked it.
    OpenResult open(const std::string& path, const std::string& folder);
    bool isOpen() const { return handle_ != kClosed; }

    std::uint64_t size() const;
    // Exactly `length` bytes at `offset`; false on an error or a short read.
    bool readAt(std::uint64_t offset, void* data, std::size_t length);
    bool writeAt(std::uint64_t offset, const void* data, std::size_t length);
    bool truncate(std::uint64_t size);
    void close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t handle_ = kClosed;
};

} // namespace calvento::companion
