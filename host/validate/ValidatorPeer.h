#pragma once

// The companion the validator's checks talk to: its own, run in this process on the
// product's port 51121 while a check wants an answering companion. It offers what the check
// asks for (PeerOffer.h), processes exchange files as PeerOffer.h says, and keeps the
// settings of every process request it was sent, so that a check can compare them with what
// the editor showed. When something else already listens on that port, the validator cannot
// be the companion: what needs its own companion or a silent port is not judged.
// [host UI thread]

#include "companion/CompanionAnswer.h"
#include "companion/CompanionRequest.h"
#include "platform/net/Listener.h"

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace calvento::host::validate
{

class ValidatorPeer
{
public:
    ValidatorPeer();
    ~ValidatorPeer();
    ValidatorPeer(const ValidatorPeer&) = delete;
    ValidatorPeer& operator=(const ValidatorPeer&) = delete;

    // The validator's own companion answers on the port from now on, offering `offer`. False
    // with a message when it cannot: another program listens there (otherListens() tells), or
    // the profile folder is unknown.
    bool answer(std::string& error);
    bool answer(const companion::Capabilities& offer, std::string& error);
    // Nobody answers on the port from now on: the own companion stopped. False when another
    // program listens there (the port cannot be silenced from here).
    bool silence();
    // True when, at the last look, another program listened on the port.
    bool otherListens() const { return mOtherListens; }
    // "own" (the validator's companion), "listening" (another program's) or "none" yet.
    const std::string& description() const { return mDescription; }
    // What the own companion offers now.
    const companion::Capabilities& offer() const { return mOffer; }
    // The settings of the process requests received since the last call, oldest first; a
    // request that was not a well-formed process request is kept with an empty tool list.
    std::vector<companion::ProcessSettings> takeRequests();
    // The reasons for the requests refused since the last call.
    std::vector<std::string> takeRefusals();
    // The profile folder whose exchange files the own companion processes.
    const std::string& profileFolder() const { return mProfileFolder; }

private:
    struct Connection
    {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    void acceptLoop();
    void serve(net::Connection connection);
    // The answer to one request's bytes; empty to close without one (a refusal).
    std::string reply(const std::string& request);
    std::string processFile(const companion::ProcessRequest& request);
    void reap(bool all);

    companion::Capabilities mOffer;
    std::string mParametersAnswer;
    std::string mProfileFolder;
    std::unique_ptr<net::Listener> mListener;
    std::thread mAcceptThread;
    std::mutex mMutex; // guards what follows
    std::list<Connection> mConnections;
    std::vector<companion::ProcessSettings> mRequests;
    std::vector<std::string> mRefusals;
    bool mOtherListens = false;
    std::string mDescription = "none";
};

} // namespace calvento::host::validate
