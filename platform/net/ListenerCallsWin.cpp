// The listener's calls on Windows Sockets 2.

#include "platform/net/ListenerCalls.h"

#include <type_traits>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace calvento::net
{
// Runs the listener's calls directly on SOCKET values, which this check allows without casts, and
// keeps nothing between calls. Failure codes come from WSAGetLastError, read before another socket
// call can replace them. ListenOn sets its options before the bind, since they must be in place by
// then. WaitReadable fills the flags that tell its caller which socket to pass to Accept.
static_assert(std::is_same_v<SOCKET, SocketHandle>, "a SocketHandle is a SOCKET here");

bool ListenOn(SocketHandle socket, const Address& address, bool* addressInUse)
{
    *addressInUse = false;
    // Another program listening at the port keeps it: no second listener binds beside it.
    const BOOL on = TRUE;
    const char* value = reinterpret_cast<const char*>(&on);
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, value, sizeof on);
    if (address.family == AF_INET6)
        ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, value, sizeof on);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(address.bytes),
               static_cast<int>(address.length)) != 0)
    {
        // bind can report WSAEACCES instead of WSAEADDRINUSE when another socket holds the port
        // exclusively, so both count as taken.
        const int failure = ::WSAGetLastError();
        *addressInUse = failure == WSAEADDRINUSE || failure == WSAEACCES;
        return false;
    }
    return ::listen(socket, SOMAXCONN) == 0;
}

std::uint16_t BoundPort(SocketHandle socket)
{
    sockaddr_in address{};
    int length = sizeof address;
    const bool known = ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    return known ? ntohs(address.sin_port) : 0;
}

bool SetBlocking(SocketHandle socket, bool blocking)
{
    // FIONBIO takes a non-zero value as non-blocking, the reverse of the parameter's sense.
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

int WaitReadable(const SocketHandle* sockets, std::size_t count, std::uint32_t milliseconds,
                 bool* ready)
{
    if (count > FD_SETSIZE)
        return -1;
    fd_set readable;
    FD_ZERO(&readable);
    for (std::size_t i = 0; i < count; ++i)
        FD_SET(sockets[i], &readable);
    timeval limit{};
    // tv_usec holds only the part below one second: 1500 milliseconds become 1 s and 500000
    // microseconds.
    limit.tv_sec = static_cast<long>(milliseconds / 1000);
    limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
    // Winsock ignores the first argument. On success select leaves just the ready sockets in the
    // set, which FD_ISSET reads below; after a time-out the set is empty and the result is 0.
    const int found = ::select(0, &readable, nullptr, nullptr, &limit);
    if (found == SOCKET_ERROR)
        return -1;
    for (std::size_t i = 0; i < count; ++i)
        ready[i] = FD_ISSET(sockets[i], &readable) != 0;
    return found;
}

SocketHandle Accept(SocketHandle listening, bool* outOfDescriptors)
{
    const SOCKET accepted = ::accept(listening, nullptr, nullptr);
    if (accepted != INVALID_SOCKET)
    {
        *outOfDescriptors = false;
        return accepted;
    }
    const int failure = ::WSAGetLastError();
    *outOfDescriptors = failure == WSAEMFILE || failure == WSAENOBUFS;
    return kInvalidSocket;
}

void ResetOnClose(SocketHandle socket)
{
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                 sizeof abort);
}

} // namespace calvento::net
