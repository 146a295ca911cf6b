#pragma once

// The server side of a loopback TCP connection: a listener on the local machine's loopback
// addresses and the connections it accepts. Test peers and the companion application
// stand-in use it; the plug-in itself never listens.

#include "platform/net/SocketApi.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace calvento::net
{

// One accepted connection. Move-only; closes its socket when destroyed. Use it from one
// thread at a time.
class Connection
{
public:
    Connection() = default;
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool isOpen() const { return mSocket != kInvalidSocket; }

    // True when a read would not block (data, the peer's half-close or an error is there)
    // within `milliseconds`.
    bool waitReadable(std::uint32_t milliseconds);
    // Bytes read (at most `capacity`), 0 once the peer has closed its sending direction,
    // -1 on an error.
    long read(char* buffer, std::size_t capacity);
    // Writes all `length` bytes; false on an error.
    bool writeAll(const char* data, std::size_t length);
    bool shutdownSend();
    // Closes the connection so that the peer sees a reset rather than an orderly close.
    void reset();
    void close();

private:
    friend class Listener;
    explicit Connection(SocketHandle socket);

    SocketHandle mSocket = kInvalidSocket;
};

// Listens on 127.0.0.1 and, where the machine has an IPv6 loopback, on ::1 at the same port.
class Listener
{
public:
    Listener();
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Binds and listens on 127.0.0.1; `port` 0 takes an ephemeral port. False when that
    // fails (for example the port is taken). With `ipv6`, ::1 is added when it can listen at
    // the same port. Call once, before accept().
    bool open(std::uint16_t port, bool ipv6 = true);
    std::uint16_t port() const { return mPort; }
    // After open() failed: true when the port was taken (another program listens there).
    bool addressInUse() const { return mAddressInUse; }
    bool listensOnIPv6() const { return mSockets[1] != kInvalidSocket; }

    // Waits for the next connection on either address. An unopened Connection once stop()
    // has been called, or when accepting failed.
    Connection accept();
    // Whether the last accept() returned unopened because the process or the system had no
    // descriptor (or buffer) left for a connection that is waiting. The caller must free one
    // or wait: accepting again at once fails the same way.
    bool outOfDescriptors() const { return mOutOfDescriptors; }
    // [any thread] Ends a waiting accept() (within a few tens of milliseconds) and makes
    // every later one return at once. Destroy the listener only after accept() returned.
    void stop();

private:
    void closeSockets();

    SocketHandle mSockets[2] = {kInvalidSocket, kInvalidSocket}; // IPv4, IPv6
    std::uint16_t mPort = 0;
    bool mAddressInUse = false;
    bool mLibraryStarted = false; // the socket library's start succeeded; its cleanup is owed
    std::atomic<bool> mStopped{false};
    bool mOutOfDescriptors = false; // the accepting thread's
};

} // namespace calvento::net
