#pragma once

// A plug-in bundle loaded through its seven entry points, as a workstation loads it.

#include "platform/aax/ACFAPI.h"
#include "platform/module/Module.h"

#include <memory>
#include <string>

namespace calvento::host
{

// The entry points a plug-in library exports (C linkage).
struct PluginEntryPoints
{
    ACFRESULT (*registerPlugin)(IACFUnknown* host, IACFPluginDefinition** definition) = nullptr;
    ACFRESULT(*registerComponent)
    (IACFUnknown* host, const acfCLSID& classID, IACFUnknown** component) = nullptr;
    ACFRESULT(*getClassFactory)
    (IACFUnknown* host, const acfCLSID& classID, const acfIID& interfaceID,
     void** factory) = nullptr;
    ACFRESULT (*canUnloadNow)(IACFUnknown* host) = nullptr;
    ACFRESULT (*startup)(IACFUnknown* host) = nullptr;
    ACFRESULT (*shutdown)(IACFUnknown* host) = nullptr;
    ACFRESULT (*getSDKVersion)(uint64_t* version) = nullptr;
};

class PluginBundle
{
public:
    // Loads the bundle at `path`: a bundle folder (X.aaxplugin, whose library sits in
    // Contents/<platform>/) or the library file itself. Null with a message in `error` when
    // the library cannot be found or loaded or lacks an entry point.
    static std::unique_ptr<PluginBundle> load(const std::string& path, std::string& error);

    // The bundle built beside the running program: Calvento.aaxplugin in the program's
    // folder. Empty when the program's own path is unknown.
    static std::string defaultPath();

    const PluginEntryPoints& entryPoints() const { return mEntryPoints; }
    const std::string& libraryPath() const { return mModule->path(); }

private:
    PluginBundle() = default;

    std::unique_ptr<module::Module> mModule;
    PluginEntryPoints mEntryPoints;
};

// The folder below Contents/ that holds this platform's library, and the library's file
// name inside it for a bundle named `name`.aaxplugin.
const char* BundlePlatformFolder();
std::string BundleLibraryName(const std::string& name);

} // namespace calvento::host
