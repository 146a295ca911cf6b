/*
 * Closes system handles on destruction and hands them over on move, leaving the source with
 * kNoHandle so that its own Close finds nothing to close.
 */
#include "platform/files/Files.h"

#include <utility>

namespace calvento::files
{

// What both platforms share: ownership of the handle; Close is each platform's own.
File::~File()
{
    Close();
}

File::File(File&& other) noexcept : mHandle(other.mHandle)
{
    other.mHandle = kNoHandle;
}

File& File::operator=(File&& other) noexcept
{
    // On self-assignment, Close would drop the very handle that is to be kept.
    if (this != &other)
    {
        Close();
        mHandle = other.mHandle;
        other.mHandle = kNoHandle;
    }
    return *this;
}

Folder::~Folder()
{
    Close();
}

Folder::Folder(Folder&& other) noexcept : mHandle(other.mHandle), mPath(std::move(other.mPath))
{
    other.mHandle = kNoHandle;
    // A moved-from string holds an unspecified value; emptied, it matches the closed state.
    other.mPath.clear();
}

Folder& Folder::operator=(Folder&& other) noexcept
{
    if (this != &other)
    {
        Close();
        mHandle = other.mHandle;
        mPath = std::move(other.mPath);
        other.mHandle = kNoHandle;
        other.mPath.clear();
    }
    return *this;
}

} // namespace calvento::files
