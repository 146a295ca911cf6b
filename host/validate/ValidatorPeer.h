#pragma once

// The companion the validator's checks talk to: its own reference companion (the service and
// server of companion/), run in this process on the product's port 51121 while a check wants
// an answering companion. When something else already listens on that port, whatever listens
// serves instead, and the checks that need a silent port say they could not make one.
// [host UI thread]

#include <memory>
#include <string>
#include <thread>

namespace calvento::companion
{
class CompanionServer;
class CompanionService;
} // namespace calvento::companion

namespace calvento::host::validate
{

class ValidatorPeer
{
public:
    ValidatorPeer();
    ~ValidatorPeer();
    ValidatorPeer(const ValidatorPeer&) = delete;
    ValidatorPeer& operator=(const ValidatorPeer&) = delete;

    // A companion answers on the port from now on: the own one started, or another that
    // listens. False with a message when neither.
    bool answer(std::string& error);
    // Nobody answers on the port from now on: the own companion stopped. False when another
    // program listens there (the port cannot be silenced from here).
    bool silence();
    // "own" (the validator's companion), "listening" (another program's) or "none" yet.
    const std::string& description() const { return mDescription; }
    // True when the own companion serves: its tools and presets are known.
    bool ownCompanion() const { return mServer != nullptr; }

private:
    std::unique_ptr<companion::CompanionService> mService;
    std::unique_ptr<companion::CompanionServer> mServer;
    std::thread mThread;
    bool mOtherListens = false;
    std::string mDescription = "none";
};

} // namespace calvento::host::validate
