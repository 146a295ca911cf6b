#include "platform/folders/IndexClaim.h"

#include <windows.h>

namespace calvento
{

bool IndexClaim::TryLock(const std::string& name)
{
    // No sharing: a second open of the lock file fails while this handle is open, in this
    // process or another. The system closes the handle of a process that ends, and the file
    // goes with the last handle. A link planted at the name is opened (and removed) itself,
    // never what it points to. The folder is held open without delete sharing (mFolder), so
    // the path reaches the folder that was checked.
    const std::string path = mFolder.Path() + '\\' + name;
    const HANDLE handle = CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    mHandle = reinterpret_cast<std::intptr_t>(handle);
    return true;
}

void IndexClaim::DropLock()
{
    if (mHandle == -1)
        return;
    CloseHandle(reinterpret_cast<HANDLE>(mHandle));
    mHandle = -1;
    mLockName.clear();
}

} // namespace calvento
