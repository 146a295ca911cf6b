#include "host/validate/ValidatorPeer.h"

#include "companion/CompanionServer.h"
#include "companion/CompanionService.h"
#include "companion/ExchangePath.h"
#include "platform/folders/Folders.h"
#include "platform/net/Listener.h"

namespace calvento::host::validate
{

ValidatorPeer::ValidatorPeer() = default;

ValidatorPeer::~ValidatorPeer()
{
    silence();
}

bool ValidatorPeer::answer(std::string& error)
{
    if (mServer != nullptr || mOtherListens)
        return true;
    companion::ServiceOptions serviceOptions;
    if (!GetProfileFolder(serviceOptions.profileFolder))
    {
        error = "the user's profile folder is unknown, so no companion can be started";
        return false;
    }
    EnsureFolder(companion::ExpectedExchangeFolder(serviceOptions.profileFolder,
                                                   companion::NativePathStyle()));
    auto service = std::make_unique<companion::CompanionService>(serviceOptions);
    companion::ServerOptions serverOptions;
    serverOptions.requestTimeoutMilliseconds = 10000;
    auto server = std::make_unique<companion::CompanionServer>(*service, serverOptions);
    if (!server->open(kCompanionPort))
    {
        // The port is taken: whatever listens there is the companion.
        mOtherListens = true;
        mDescription = "listening";
        return true;
    }
    mService = std::move(service);
    mServer = std::move(server);
    mThread = std::thread([server = mServer.get()] { server->run(); });
    mDescription = "own";
    return true;
}

bool ValidatorPeer::silence()
{
    if (mServer != nullptr)
    {
        mServer->stop();
        mThread.join();
        mServer.reset();
        mService.reset();
    }
    // The port is silent when this program can listen on it (and lets go again at once).
    net::Listener probe;
    mOtherListens = !probe.open(kCompanionPort, false);
    if (mOtherListens)
        mDescription = "listening";
    return !mOtherListens;
}

} // namespace calvento::host::validate
