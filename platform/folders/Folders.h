#pragma once

// The user's folders and the paths the plug-in forms under them. Paths are narrow texts in
// the system's code page (Windows) or as the file system takes them (POSIX).

#include <string>

namespace calvento
{

// Separates path parts: '\\' on Windows, '/' on POSIX.
extern const char kPathSeparator;

// The folder under the profile (and under Program Files) that belongs to the companion
// application: "Calvento DX".
extern const char kCompanionFolderName[];

// The user's profile folder. Windows: SHGetFolderPathA with CSIDL_PROFILE, the folder's
// current path. POSIX: $HOME, or the password entry's home when HOME is unset or empty.
// Returns false (and leaves `folder` empty) when the lookup fails.
bool GetProfileFolder(std::string& folder);

// The Program Files folder. Windows: SHGetFolderPathA with CSIDL_PROGRAM_FILES.
// POSIX: "/opt". Returns false (and leaves `folder` empty) when the lookup fails.
bool GetProgramFilesFolder(std::string& folder);

// `folder` + separator + "Calvento DX".
std::string CompanionFolderPath(const std::string& folder);

// The exchange file of one render: "%s\Calvento DX\Calvento_interface_%i.wav" on Windows,
// the same with '/' on POSIX, formed from the profile folder and the index.
std::string ExchangeFilePath(const std::string& profileFolder, int index);

// Creates `folder` (one level: its parent must exist) unless it exists already as a folder.
// Returns true when the folder exists afterwards.
bool EnsureFolder(const std::string& folder);

} // namespace calvento
