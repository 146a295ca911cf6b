#pragma once

// Loading a shared library at run time and looking up its exported functions, behind one
// small interface: dlopen/dlsym on POSIX, LoadLibraryA/GetProcAddress on Windows. Used by
// the offline host to load a plug-in through its entry points.

#include <memory>
#include <string>

namespace calvento::module
{

// One loaded library. The library stays mapped while the object lives; destroying it
// unloads the library, so every pointer obtained through symbol() must be dropped first.
class Module
{
public:
    virtual ~Module() = default;

    // The address of the exported symbol `name`, or null when the library does not export it.
    virtual void* symbol(const char* name) const = 0;

    // The path the library was loaded from, as given to load.
    virtual const std::string& path() const = 0;
};

// Loads the library file at `path`. On failure returns null and puts the system's message
// (dlerror text, or the Windows error code with its text) into `error`.
std::unique_ptr<Module> load(const std::string& path, std::string& error);

// The file name suffix of a loadable library on this platform: ".so" or ".dll".
const char* librarySuffix();

// Casts a symbol address to a function pointer type.
template <typename Function> Function symbolAs(const Module& module, const char* name)
{
    return reinterpret_cast<Function>(module.symbol(name));
}

} // namespace calvento::module
