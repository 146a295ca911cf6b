#pragma once

// The names a library file exports, read from the file itself: the defined global symbols of
// an ELF 64-bit shared object's dynamic symbol table, or the named exports of a PE32+ DLL.

#include <string>
#include <vector>

namespace calvento::host::validate
{

// False with a message when the file cannot be read or is neither format.
bool ReadExportedNames(const std::string& path, std::vector<std::string>& names,
                       std::string& error);
// The same for a library file's bytes in memory (`what` names it in messages).
bool ParseExportedNames(std::string bytes, const std::string& what, std::vector<std::string>& names,
                        std::string& error);

} // namespace calvento::host::validate
