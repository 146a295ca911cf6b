/*
 * Starts a plug-in library, registers it with the host's collection and takes it down again.
 * open() builds the session step by step; a failing step returns null, which destroys the
 * half-built session, so close() and the destructor have to cope with whatever stage was reached.
 * The flag mStarted pairs a successful startup with one shutdown.
 */
#include "host/driver/PluginSession.h"

namespace calvento::host
{

std::unique_ptr<PluginSession> PluginSession::open(const std::string& bundlePath,
                                                   std::string& error)
{
    std::unique_ptr<PluginSession> session(new PluginSession());
    session->mBundle = PluginBundle::load(bundlePath, error);
    if (session->mBundle == nullptr)
    {
        return nullptr;
    }
    const PluginEntryPoints& entry = session->entryPoints();
    session->mCollection = HostCollection::make();
    ACFRESULT result = entry.startup(session->hostUnknown());
    if (result != ACF_OK)
    {
        error = "ACFStartup failed with " + std::to_string(result);
        return nullptr;
    }
    // Set once startup has succeeded, so that a failed ACFStartup is not answered with
    // ACFShutdown.
    session->mStarted = true;
    result = entry.registerPlugin(session->hostUnknown(), &session->mDefinition);
    if (result != ACF_OK)
    {
        error = "ACFRegisterPlugin failed with " + std::to_string(result);
        return nullptr;
    }
    if (session->package().effects.empty())
    {
        error = "the plug-in describes no effect";
        return nullptr;
    }
    return session;
}

PluginSession::~PluginSession()
{
    std::string ignored;
    close(ignored);
    // Released after close(), because shutdown is handed the collection's unknown. It is null when
    // the bundle failed to load.
    if (mCollection != nullptr)
    {
        mCollection->Release();
    }
}

void* PluginSession::procedure(uint32_t procedureID) const
{
    for (const auto& [id, factory] : effect().procedures)
    {
        if (id == procedureID)
        {
            return factory;
        }
    }
    return nullptr;
}

int32_t PluginSession::liveObjects() const
{
    return entryPoints().canUnloadNow(hostUnknown());
}

bool PluginSession::close(std::string& error)
{
    if (mDefinition != nullptr)
    {
        mDefinition->Release();
        mDefinition = nullptr;
    }
    if (!mStarted)
    {
        return true;
    }
    mStarted = false;
    // Counted before shutdown, while the plug-in is still started. A shutdown failure is reported
    // ahead of a nonzero count.
    const int32_t live = liveObjects();
    const ACFRESULT result = entryPoints().shutdown(hostUnknown());
    if (result != ACF_OK)
    {
        error = "ACFShutdown failed with " + std::to_string(result);
        return false;
    }
    if (live != 0)
    {
        error = "the plug-in still has " + std::to_string(live) +
                " live objects after every instance was released";
        return false;
    }
    return true;
}

} // namespace calvento::host
