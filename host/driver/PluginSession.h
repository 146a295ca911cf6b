#pragma once

// One use of a plug-in bundle, from loading to unloading: ACFStartup, registration with the
// host's collection, the description read back from it, and at the end ACFShutdown with the
// check that no object of the plug-in is left alive.

#include "host/driver/HostCollection.h"
#include "host/driver/PluginBundle.h"

#include <memory>
#include <string>

namespace calvento::host
{

class PluginSession
{
public:
    // Loads the bundle, starts it and registers it. Null with a message in `error` when any
    // step fails or the plug-in describes no effect.
    static std::unique_ptr<PluginSession> open(const std::string& bundlePath, std::string& error);

    // Shuts down (when close() has not) and unloads the library.
    ~PluginSession();

    PluginSession(const PluginSession&) = delete;
    PluginSession& operator=(const PluginSession&) = delete;

    const PackageDescription& package() const { return mCollection->description(); }
    // The first (and for Calvento only) effect of the package.
    const EffectDescription& effect() const { return package().effects.front(); }
    // The factory registered under `procedureID`, or null.
    void* procedure(uint32_t procedureID) const;

    const PluginEntryPoints& entryPoints() const { return mBundle->entryPoints(); }
    const std::string& libraryPath() const { return mBundle->libraryPath(); }
    IACFUnknown* hostUnknown() const { return mCollection->unknown(); }
    // ACFCanUnloadNow: the plug-in's live objects.
    int32_t liveObjects() const;

    // Releases the registration and calls ACFShutdown. False with a message when shutdown
    // fails or objects of the plug-in are still alive (which would keep it from unloading).
    bool close(std::string& error);

private:
    PluginSession() = default;

    std::unique_ptr<PluginBundle> mBundle;
    HostCollection* mCollection = nullptr;
    IACFPluginDefinition* mDefinition = nullptr;
    bool mStarted = false;
};

} // namespace calvento::host
