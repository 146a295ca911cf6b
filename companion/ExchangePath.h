#pragma once

// Which paths a companion server accepts as an exchange file: exactly
// "<profile><sep>Calvento DX<sep>Calvento_interface_<n>.wav", n being 1 to 9 decimal digits.
// The folder part must equal the expected folder as text (so no "." or ".." part, no doubled
// separator, no other folder reached through a different spelling); whether the folder and
// the file are real (no links) is checked when the file is opened (ExchangeFile).

#include <string>

namespace calvento::companion
{

struct PathStyle
{
    char separator;      // '\\' on Windows, '/' on POSIX
    bool slashSeparates; // Windows also takes '/' as a separator
    bool ignoreCase;     // Windows folder names compare without regard to ASCII case
};

// The running platform's style.
PathStyle NativePathStyle();
PathStyle WindowsPathStyle();
PathStyle PosixPathStyle();

// "<profile><sep>Calvento DX", with trailing separators of the profile folder dropped.
std::string ExpectedExchangeFolder(const std::string& profileFolder, const PathStyle& style);

struct CheckedPath
{
    bool accepted = false;
    std::string path;   // the path to open, separators in the style's own form
    std::string folder; // its folder part
    std::string name;   // its file name
    std::string reason; // why it was refused
};

CheckedPath CheckExchangePath(const std::string& path, const std::string& profileFolder,
                              const PathStyle& style);

} // namespace calvento::companion
