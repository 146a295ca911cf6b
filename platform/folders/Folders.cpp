/*
 * Joins path parts, adding the separator unconditionally: "/opt/" and "a" give "/opt//a".
 */
#include "platform/folders/Folders.h"

namespace calvento
{

std::string JoinPath(const std::string& folder, const std::string& name)
{
    return folder + kPathSeparator + name;
}

} // namespace calvento
