// The listener's calls on POSIX sockets.

#include "platform/net/ListenerCalls.h"

#include <cerrno>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace calvento::net
{
namespace
{

// Turns SocketHandle values back into int descriptors and runs the listener's system calls on
// them, keeping no state between calls. A new socket goes through ListenOn, whose bind must come
// before BoundPort can tell a port. WaitReadable then says which listening sockets have something
// waiting, and Accept takes one connection from such a socket. Failures come back as return
// values, with errno read right after the failing call.
int Descriptor(SocketHandle socket)
{
    return static_cast<int>(socket);
}

} // namespace

bool ListenOn(SocketHandle socket, const Address& address, bool* addressInUse)
{
    *addressInUse = false;
    const int descriptor = Descriptor(socket);
    // SO_REUSEADDR lets a restarted listener bind its port while old connections there are still
    // in TIME_WAIT.
    const int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.family == AF_INET6)
        ::setsockopt(descriptor, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    if (::bind(descriptor, reinterpret_cast<const sockaddr*>(address.bytes),
               static_cast<socklen_t>(address.length)) != 0)
    {
        *addressInUse = errno == EADDRINUSE;
        return false;
    }
    return ::listen(descriptor, SOMAXCONN) == 0;
}

std::uint16_t BoundPort(SocketHandle socket)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    const bool known =
        ::getsockname(Descriptor(socket), reinterpret_cast<sockaddr*>(&address), &length) == 0;
    return known ? ntohs(address.sin_port) : 0;
}

bool SetBlocking(SocketHandle socket, bool blocking)
{
    const int flags = ::fcntl(Descriptor(socket), F_GETFL, 0);
    if (flags < 0)
        return false;
    const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
    return ::fcntl(Descriptor(socket), F_SETFL, wanted) == 0;
}

int WaitReadable(const SocketHandle* sockets, std::size_t count, std::uint32_t milliseconds,
                 bool* ready)
{
    constexpr std::size_t kMostSockets = 2;
    if (count > kMostSockets)
        return -1;
    pollfd watched[kMostSockets] = {};
    for (std::size_t i = 0; i < count; ++i)
        watched[i] = pollfd{Descriptor(sockets[i]), POLLIN, 0};
    // poll takes a negative limit as a wait without end, so 0xffffffff must not become -1; it is
    // cut to 0x7fffffff, about 24 days.
    const int limit = milliseconds > 0x7fffffffu ? 0x7fffffff : static_cast<int>(milliseconds);
    const int found = ::poll(watched, static_cast<nfds_t>(count), limit);
    if (found < 0)
        return errno == EINTR ? 0 : -1;
    // poll reports POLLERR and POLLHUP unasked, so a failed or hung-up socket counts as ready too.
    for (std::size_t i = 0; i < count; ++i)
        ready[i] = watched[i].revents != 0;
    return found;
}

SocketHandle Accept(SocketHandle listening, bool* outOfDescriptors)
{
    // errno is stale after a success, hence the test of accepted before it; a failure such as
    // EAGAIN leaves *outOfDescriptors false.
    const int accepted = ::accept(Descriptor(listening), nullptr, nullptr);
    *outOfDescriptors =
        accepted < 0 && (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM);
    return accepted < 0 ? kInvalidSocket : static_cast<SocketHandle>(accepted);
}

void ResetOnClose(SocketHandle socket)
{
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

} // namespace calvento::net
