#pragma once

// The user's folders, and paths joined with the platform's separator. Paths are narrow texts in
// the system's code page (Windows) or as the file system takes them (POSIX).

#include <string>

namespace calvento
{

// Separates path parts: '\\' on Windows, '/' on POSIX.
extern const char kPathSeparator;

// The user's profile folder. Windows: SHGetFolderPathA with CSIDL_PROFILE, the folder's
// current path. POSIX: $HOME, or the password entry's home when HOME is unset or empty.
// Returns false (and leaves `folder` empty) when the lookup fails.
bool GetProfileFolder(std::string& folder);

// The Program Files folder, as UTF-8. Windows: SHGetFolderPathW with CSIDL_PROGRAM_FILES,
// converted, so that a name outside the system's code page comes through whole. POSIX:
// "/opt". Returns false (and leaves `folder` empty) when the lookup fails.
bool GetProgramFilesFolder(std::string& folder);

// `folder` + separator + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);

// Creates `folder` (one level: its parent must exist) unless it exists already as a folder.
// Returns true when the folder exists afterwards.
bool EnsureFolder(const std::string& folder);

} // namespace calvento
