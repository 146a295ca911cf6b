/*
 * Finds the home folder from HOME or the password database, and creates folders one level at a
 * time.
 */
#include "platform/folders/Folders.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace calvento
{

const char kPathSeparator = '/';

bool GetProfileFolder(std::string& folder)
{
    folder.clear();
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0')
    {
        folder = home;
        return true;
    }

    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (size <= 0)
        size = 16384;
    std::vector<char> buffer(static_cast<size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    int error = 0;
    // ERANGE means that the buffer was too small; it doubles until it reaches 1 MiB, six times
    // from 16384. Any other result ends the loop.
    while ((error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
           buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    // An unknown user is no error to getpwuid_r: it returns 0 and leaves `found` null.
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
        return false;
    folder = found->pw_dir;
    return true;
}

bool GetProgramFilesFolder(std::string& folder)
{
    folder = "/opt";
    return true;
}

bool EnsureFolder(const std::string& folder)
{
    if (folder.empty())
        return false;
    if (mkdir(folder.c_str(), 0777) == 0)
        return true;
    struct stat info
    {
    };
    // errno is still mkdir's here, as it is tested before stat runs. stat follows links, so a link
    // to a folder counts as a folder.
    return errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace calvento
