#pragma once

// The companion's TCP server: listens on the loopback addresses only, serves each
// connection on its own thread (read the request until the client closes its sending
// direction, answer, close), and can misbehave on purpose for tests.

#include "companion/CompanionService.h"

#include "platform/net/Listener.h"
#include "plugin/protocol/CompanionAddress.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

namespace calvento::companion
{

enum class ConnectionFault
{
    None,
    CloseWithoutAnswer, // read the request, then close without a byte
    NeverAnswer,        // read the request, then hold the connection until the server stops
    SlowPieces,         // answer in small pieces with pauses between them
};

struct ServerOptions
{
    ConnectionFault fault = ConnectionFault::None;
    std::size_t slowPieceBytes = 8;
    std::uint32_t slowPieceMilliseconds = 50;
    // Stop once this many connections have been served; 0 never stops on its own.
    unsigned long stopAfterConnections = 0;
    // A client that has not closed its sending direction by then is refused.
    std::uint32_t requestTimeoutMilliseconds = 30000;
    // At most this many connections may be still sending their request (idle, slow or
    // stalled clients). A new connection is served at once: when they are all taken, the
    // one of them that came first is dropped to make room. Connections whose request has
    // arrived (a job waiting or at work, an answer on its way) are never dropped for room;
    // beyond `maxJobs` of them a new connection is reset at once.
    std::size_t maxConnections = 64;
    std::size_t maxJobs = 256;
    // [companion connection thread, or the thread in run()] Told why a request was refused
    // or a connection dropped, one line without its line end. May be empty.
    std::function<void(const std::string&)> log;
};

class CompanionServer
{
public:
    CompanionServer(CompanionService& service, ServerOptions options);
    // Stops and waits for every connection thread.
    ~CompanionServer();
    CompanionServer(const CompanionServer&) = delete;
    CompanionServer& operator=(const CompanionServer&) = delete;

    // Listens on 127.0.0.1 and, where there is one, ::1; `port` 0 takes an ephemeral port.
    bool open(std::uint16_t port);
    // After open() failed: true when another program listens on the port.
    bool addressInUse() const { return mListener.addressInUse(); }
    std::uint16_t port() const { return mListener.port(); }
    bool listensOnIPv6() const { return mListener.listensOnIPv6(); }

    // [companion main thread] Accepts connections until stop(); returns once every
    // connection thread has ended.
    void run();
    // [any thread] Ends run(); connections still being served are ended too.
    void stop();
    bool stopping() const { return mStopping.load(); }

private:
    // What the accepting thread and one connection thread share about that connection.
    struct ConnectionState
    {
        std::chrono::steady_clock::time_point accepted;
        std::atomic<bool> requestRead{false}; // the request is in (or was given up)
        std::atomic<bool> dropped{false};     // the accepting thread asks the thread to end
        std::atomic<bool> finished{false};
    };

    struct Worker
    {
        std::thread thread;
        std::shared_ptr<ConnectionState> state;
    };

    enum class ReadEnd
    {
        Complete, // the client closed its sending direction
        TooLong,
        TimedOut,
        Broken, // a read failed, or the server is stopping
    };

    void serve(net::Connection connection, ConnectionState& state);
    ReadEnd readRequest(net::Connection& connection, ConnectionState& state, std::string& request);
    void sendAnswer(net::Connection& connection, const std::string& answer);
    void drain(net::Connection& connection);
    void pause(std::uint32_t milliseconds);
    void reapWorkers(bool all);
    // Connections still being served and not asked to end: those still sending their
    // request (`sending`) or the others.
    std::size_t activeConnections(bool sending) const;
    // Drops the connection still sending its request that came first; `why` ends the log's
    // line ("64 connections were sending").
    void dropOldestSending(const std::string& why);
    // [companion main thread] Accepting failed for want of a descriptor: drops the oldest
    // connection still sending its request, if there is one, and waits one poll for a
    // descriptor to be freed.
    void shedForDescriptor();
    void log(const std::string& line);

    CompanionService& mService;
    ServerOptions mOptions;
    net::Listener mListener;
    std::atomic<bool> mStopping{false};
    std::atomic<unsigned long> mServed{0};
    unsigned long mDropped = 0;          // connections dropped for room (accepting thread only)
    unsigned long mOutOfDescriptors = 0; // accepts failed for want of a descriptor (same)
    std::list<Worker> mWorkers;
};

} // namespace calvento::companion
