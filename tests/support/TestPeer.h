#pragma once

// A scripted companion application for tests: listens on the loopback addresses, and for
// every connection it accepts records the request bytes up to the client's half-close and
// then plays its script. One connection at a time, on the peer's own thread.

#include "platform/net/Listener.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace calvento::test
{

struct PeerScript
{
    // What happens to the connection after the answer.
    enum class Ending
    {
        Close, // orderly close
        Reset, // the client sees a connection reset (SO_LINGER 0); under Wine only while it
               // waits in a receive, so give a pause that lets it get there
        Hold,  // stays open, unanswered further, until the peer stops
    };

    // Closes the peer's sending direction right after accepting, before the request arrives;
    // the request is still read and recorded, and nothing is answered.
    bool closeAtOnce = false;
    // Runs on the peer's thread with the recorded request, before the first answer piece.
    std::function<void(const std::string& request)> beforeAnswer;
    // The answer, written piece by piece.
    std::vector<std::string> pieces;
    // Pause before each piece but the first, and before a Reset.
    std::chrono::milliseconds pause{0};
    Ending ending = Ending::Close;
};

class TestPeer
{
public:
    // Listens at `port` (0: an ephemeral one) on 127.0.0.1 and, unless `ipv4Only`, on ::1.
    explicit TestPeer(PeerScript script, std::uint16_t port = 0, bool ipv4Only = false);
    // Stops and waits for the peer's thread.
    ~TestPeer();
    TestPeer(const TestPeer&) = delete;
    TestPeer& operator=(const TestPeer&) = delete;

    bool listening() const { return mListening; }
    bool listensOnIPv6() const { return mListener.listensOnIPv6(); }
    std::uint16_t port() const { return mListener.port(); }
    // The port as text, the form address resolution takes.
    std::string service() const { return std::to_string(port()); }

    // Requests recorded so far, in the order of the connections.
    std::vector<std::string> requests() const;
    // Waits until `count` requests have been recorded; false when `limit` passed first.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;

    // Ends the connection being served (a held one included) and the peer's thread.
    void stop();

private:
    void run();
    void serve(net::Connection& connection);
    std::string readRequest(net::Connection& connection);
    // Sleeps for `duration` unless the peer stops first; false when it stopped.
    bool pauseFor(std::chrono::milliseconds duration);

    PeerScript mScript;
    net::Listener mListener;
    bool mListening = false;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<std::string> mRequests;
    bool mStopping = false;

    std::thread mThread;
};

} // namespace calvento::test
