#include "platform/folders/IndexClaim.h"

#include "platform/folders/Folders.h"

namespace calvento
{

IndexClaim::~IndexClaim()
{
    Release();
}

bool IndexClaim::Claim(const std::string& folder, const std::string& stem)
{
    Release();
    for (int index = 0; index < kMaxIndex; ++index)
    {
        const std::string lockPath =
            folder + kPathSeparator + stem + std::to_string(index) + ".lock";
        if (TryIndex(lockPath))
        {
            mIndex = index;
            mLockPath = lockPath;
            return true;
        }
    }
    return false;
}

} // namespace calvento
