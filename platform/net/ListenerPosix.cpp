// Loopback listener and accepted connections on POSIX sockets.

#include "platform/net/Listener.h"

#include <cerrno>
#include <utility>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

namespace calvento::net
{
namespace
{

#ifdef MSG_NOSIGNAL
// Opens non-blocking loopback sockets, waits on them with select in slices of 50 milliseconds and
// hands each accepted socket, switched to blocking, to a Connection that owns it. open must have
// succeeded before accept has a socket to wait on; accept otherwise returns an unopened
// Connection. Another thread ends the wait through the atomic mStopped, looked at before each
// slice. Closing swaps the stored handle for kInvalidSocket, so a repeated close does nothing.
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0;
#endif

// How often a waiting accept() looks whether it has been stopped.
constexpr long kStopCheckMicroseconds = 50 * 1000;

int Descriptor(SocketHandle socket)
{
    return static_cast<int>(socket);
}

// A non-blocking listening socket bound to `address`, or kInvalidSocket.
SocketHandle ListenOn(const sockaddr* address, socklen_t length, bool ipv6)
{
    const int descriptor = ::socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (descriptor < 0)
        return kInvalidSocket;
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (ipv6)
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    // A failure here is tested only after bind and listen, so that one branch closes the
    // descriptor for each failing step.
    const int flags = ::fcntl(descriptor, F_GETFL, 0);
    if (::bind(descriptor, address, length) != 0 || ::listen(descriptor, SOMAXCONN) != 0 ||
        flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
    {
        ::close(descriptor);
        return kInvalidSocket;
    }
    return static_cast<SocketHandle>(descriptor);
}

} // namespace

bool Connection::waitReadable(std::uint32_t milliseconds)
{
    if (!isOpen())
        return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Descriptor(mSocket), &readable);
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
    limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    // A time-out gives 0 and an error or a signal gives -1; the caller sees false for each.
    return ::select(Descriptor(mSocket) + 1, &readable, nullptr, nullptr, &limit) > 0;
}

long Connection::read(char* buffer, std::size_t capacity)
{
    for (;;)
    {
        const ssize_t received = ::recv(Descriptor(mSocket), buffer, capacity, 0);
        if (received >= 0 || errno != EINTR)
            return static_cast<long>(received);
    }
}

bool Connection::writeAll(const char* data, std::size_t length)
{
    while (length > 0)
    {
        // Where MSG_NOSIGNAL exists, sending to a peer that has gone fails with EPIPE instead of
        // raising SIGPIPE, which by default ends the process.
        const ssize_t sent = ::send(Descriptor(mSocket), data, length, kSendFlags);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // send may take only a part: if 4 of 10 bytes go out, the next round sends 6 from data +
        // 4.
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool Connection::shutdownSend()
{
    return ::shutdown(Descriptor(mSocket), SHUT_WR) == 0;
}

void Connection::reset()
{
    if (!isOpen())
        return;
    // The linger option must be set before the close: with a time of zero, close drops unsent data
    // and resets the connection.
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(Descriptor(mSocket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    close();
}

void Connection::close()
{
    if (isOpen())
        ::close(Descriptor(std::exchange(mSocket, kInvalidSocket)));
}

Listener::Listener() = default;

Listener::~Listener()
{
    closeSockets();
}

bool Listener::open(std::uint16_t port, bool ipv6)
{
    if (mSockets[0] != kInvalidSocket)
        return false;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mSockets[0] = ListenOn(reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4, false);
    if (mSockets[0] == kInvalidSocket)
        return false;
    // With port 0 the system picks the port at bind, so the real one is read back into ipv4,
    // overwriting the requested address.
    socklen_t length = sizeof ipv4;
    if (::getsockname(Descriptor(mSockets[0]), reinterpret_cast<sockaddr*>(&ipv4), &length) != 0)
    {
        closeSockets();
        return false;
    }
    mPort = ntohs(ipv4.sin_port);

    // IPv6 is optional: if ::1 cannot listen, mSockets[1] stays kInvalidSocket and open still
    // succeeds. It uses mPort, not port, so when open(0) gets 50123 for IPv4, ::1 is tried at
    // 50123 too.
    if (ipv6)
    {
        sockaddr_in6 loopback6{};
        loopback6.sin6_family = AF_INET6;
        loopback6.sin6_port = htons(mPort);
        loopback6.sin6_addr = in6addr_loopback;
        mSockets[1] =
            ListenOn(reinterpret_cast<const sockaddr*>(&loopback6), sizeof loopback6, true);
    }
    return true;
}

Connection Listener::accept()
{
    mOutOfDescriptors = false;
    while (!mStopped.load())
    {
        // select overwrites the set and may change the time limit, so both are built anew in each
        // pass.
        fd_set readable;
        FD_ZERO(&readable);
        int highest = -1;
        for (SocketHandle socket : mSockets)
        {
            if (socket == kInvalidSocket)
                continue;
            FD_SET(Descriptor(socket), &readable);
            highest = Descriptor(socket) > highest ? Descriptor(socket) : highest;
        }
        if (highest < 0)
            return Connection();
        timeval limit{0, kStopCheckMicroseconds};
        // select wants the highest descriptor plus one: for 5 and 7 it gets 8.
        const int ready = ::select(highest + 1, &readable, nullptr, nullptr, &limit);
        if (ready < 0 && errno != EINTR)
            return Connection();
        // After a time-out or a signal, ready is not positive and no socket is tried. When both
        // are ready, the IPv4 one is served first and the other stays queued for a later accept.
        for (SocketHandle socket : mSockets)
        {
            if (ready <= 0 || socket == kInvalidSocket || !FD_ISSET(Descriptor(socket), &readable))
                continue;
            const int accepted = ::accept(Descriptor(socket), nullptr, nullptr);
            if (accepted >= 0)
            {
                // Accepted sockets block, whatever the listening socket does.
                const int flags = ::fcntl(accepted, F_GETFL, 0);
                if (flags >= 0)
                    ::fcntl(accepted, F_SETFL, flags & ~O_NONBLOCK);
                return Connection(static_cast<SocketHandle>(accepted));
            }
            // Other failures, such as a connection that vanished after select, go on to the next
            // socket or pass; the non-blocking listener keeps accept from hanging on them.
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
            {
                mOutOfDescriptors = true;
                return Connection();
            }
        }
    }
    return Connection();
}

void Listener::stop()
{
    // Only the flag is raised; the sockets stay open because the accepting thread may be inside
    // select on them.
    mStopped.store(true);
}

void Listener::closeSockets()
{
    for (SocketHandle& socket : mSockets)
    {
        if (socket != kInvalidSocket)
            ::close(Descriptor(std::exchange(socket, kInvalidSocket)));
    }
}

} // namespace calvento::net
