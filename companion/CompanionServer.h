#pragma once

// The companion's TCP server: listens on the loopback addresses only, serves each
// connection on its own thread (read the request until the client closes its sending
// direction, answer, close), and can misbehave on purpose for tests.

#include "companion/CompanionService.h"

#include "platform/net/Listener.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace calvento::companion
{

// The product's port.
constexpr std::uint16_t kCompanionPort = 51121;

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
    // A client that has not closed its sending direction by then gets an error answer.
    std::uint32_t requestTimeoutMilliseconds = 30000;
    // Connections beyond this many at once are reset at once.
    std::size_t maxConnections = 64;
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
    std::uint16_t port() const { return listener_.port(); }
    bool listensOnIPv6() const { return listener_.listensOnIPv6(); }

    // [companion main thread] Accepts connections until stop(); returns once every
    // connection thread has ended.
    void run();
    // [any thread] Ends run(); connections still being served are ended too.
    void stop();
    bool stopping() const { return stopping_.load(); }

private:
    struct Worker
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    enum class ReadEnd
    {
        Complete, // the client closed its sending direction
        TooLong,
        TimedOut,
        Broken, // a read failed, or the server is stopping
    };

    void serve(net::Connection connection);
    ReadEnd readRequest(net::Connection& connection, std::string& request);
    void sendAnswer(net::Connection& connection, const std::string& answer);
    void drain(net::Connection& connection);
    void pause(std::uint32_t milliseconds);
    void reapWorkers(bool all);

    CompanionService& service_;
    ServerOptions options_;
    net::Listener listener_;
    std::atomic<bool> stopping_{false};
    std::atomic<unsigned long> served_{0};
    std::list<Worker> workers_;
};

} // namespace calvento::companion
