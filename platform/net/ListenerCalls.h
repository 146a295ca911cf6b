#pragma once

// The server calls that the listener makes and SocketApi does not offer: the few calls that
// differ per system. One implementation per platform (ListenerCallsPosix.cpp,
// ListenerCallsWin.cpp); the listener itself (Listener.cpp) is written once over SocketApi
// and these.

#include "platform/net/SocketApi.h"

#include <cstddef>
#include <cstdint>

namespace calvento::net
{

// Binds a new socket to `address` (an IPv6 one for IPv6 only) and listens on it, with the
// system's protection of a port that another listener holds. False when a step fails; then
// *addressInUse says whether the port was taken by another listener.
bool ListenOn(SocketHandle socket, const Address& address, bool* addressInUse);

// The port an IPv4 socket is bound to; 0 when the system cannot say.
std::uint16_t BoundPort(SocketHandle socket);

// False when the socket's mode cannot be set.
bool SetBlocking(SocketHandle socket, bool blocking);

// Waits at most `milliseconds` until one of `count` sockets (at most two) would not block a
// read (data, a waiting connection, the peer's close or an error). Sets ready[i] for each such
// socket and returns how many there are: 0 when none is within the time or the wait was
// interrupted by a signal, -1 on an error.
int WaitReadable(const SocketHandle* sockets, std::size_t count, std::uint32_t milliseconds,
                 bool* ready);

// The next waiting connection on a listening socket (in the listening socket's mode on some
// systems, whatever it is on others); kInvalidSocket when there is none. Then
// *outOfDescriptors says whether a connection was waiting but the process or the system had no
// descriptor (or buffer) left for it.
SocketHandle Accept(SocketHandle listening, bool* outOfDescriptors);

// Makes the socket's close a reset (SO_LINGER with no time) rather than an orderly close.
void ResetOnClose(SocketHandle socket);

} // namespace calvento::net
