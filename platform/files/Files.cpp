#include "platform/files/Files.h"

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
    if (this != &other)
    {
        Close();
        mHandle = other.mHandle;
        other.mHandle = kNoHandle;
    }
    return *this;
}

} // namespace calvento::files
