#pragma once

// One request to a server on the loopback, as a plug-in makes it: connect, send the whole
// request, close the sending direction (unless told not to), read until the server closes.

#include <cstdint>
#include <string>

namespace calvento::test
{

struct LoopbackReply
{
    bool connected = false;
    std::string bytes;   // the answer, pieces joined in arrival order
    int pieces = 0;      // receive calls that returned bytes
    bool closed = false; // the server closed the connection (a receive returned 0)
};

// `host` is a numeric address ("127.0.0.1" or "::1"). A receive that waits longer than
// `receiveTimeoutMs` ends the exchange with `closed` false.
LoopbackReply exchangeWith(const std::string& host, std::uint16_t port, const std::string& request,
                           std::uint32_t receiveTimeoutMs = 20000, bool halfClose = true);

// A connection that is opened and left waiting, request unsent, until destroyed.
class IdleConnection
{
public:
    IdleConnection(const std::string& host, std::uint16_t port);
    ~IdleConnection();
    IdleConnection(const IdleConnection&) = delete;
    IdleConnection& operator=(const IdleConnection&) = delete;

    bool connected() const;
    // Sends `bytes` and leaves the connection open, the request unfinished (a stalled client).
    bool send(const std::string& bytes);

private:
    std::uintptr_t mSocket;
};

} // namespace calvento::test
