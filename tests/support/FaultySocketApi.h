#pragma once

// A SocketApi for tests that passes every call on to a real one, counts the calls that
// acquire and release, and fails the calls it is told to fail. It can also resolve to a list
// of numeric addresses of its own choosing, so that a test decides which families an
// exchange meets and in which order.

#include "platform/net/SocketApi.h"

#include <cstddef>
#include <set>
#include <string>
#include <vector>

namespace calvento::test
{

class FaultySocketApi : public net::SocketApi
{
public:
    // Failures to inject.
    bool failStartup = false;
    bool failResolve = false;
    bool failSend = false;
    bool failHalfClose = false;
    // openSocket calls (counted from 0 over the object's life) that fail.
    std::set<int> failSocketCalls;
    // When set, resolve() returns these numeric hosts (for example "::1", "127.0.0.1") in
    // this order, each with the service asked for; an empty list is returned as such.
    bool overrideHosts = false;
    std::vector<std::string> hosts;

    // Calls made, by name ("startup", "resolve", "socket", "connect", "release", "send",
    // "shutdown", "timeout", "receive", "close", "cleanup"), failed ones included; a run of
    // receive calls, with the receive time-outs set between them, is noted once. connectWithin
    // is noted as "connect".
    std::vector<std::string> calls;
    int startups = 0;
    int cleanups = 0;
    int resolves = 0;
    int releases = 0;
    int socketsOpened = 0; // successful openSocket calls
    int socketsClosed = 0;
    int connects = 0;
    int sends = 0;
    int receiveTimeouts = 0;
    std::uint32_t lastReceiveTimeout = 0;
    std::uint32_t lastConnectLimit = 0; // of connectWithin; 0 after a connect without limit
    // Sockets still open or lists not yet released: the leaks of an exchange.
    int openSockets() const { return socketsOpened - socketsClosed; }
    int openLists() const { return resolves - releases; }

    explicit FaultySocketApi(net::SocketApi& real = net::PlatformSocketApi()) : mReal(real) {}

    int startup(std::uint16_t version) override;
    void cleanup() override;
    int resolve(const char* host, const char* service, const net::ResolveHints& hints,
                net::AddressList** list) override;
    void releaseAddresses(net::AddressList* list) override;
    net::SocketHandle openSocket(int family, int socketType, int protocol) override;
    int connect(net::SocketHandle socket, const net::Address& address) override;
    int connectWithin(net::SocketHandle socket, const net::Address& address,
                      std::uint32_t milliseconds) override;
    long send(net::SocketHandle socket, const char* data, std::size_t length) override;
    int shutdownSend(net::SocketHandle socket) override;
    long receive(net::SocketHandle socket, char* buffer, std::size_t capacity) override;
    int setReceiveTimeout(net::SocketHandle socket, std::uint32_t milliseconds) override;
    void close(net::SocketHandle socket) override;

private:
    void note(const char* call);

    net::SocketApi& mReal;
    int mSocketCalls = 0;
};

} // namespace calvento::test
