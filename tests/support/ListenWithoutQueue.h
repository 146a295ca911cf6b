#pragma once

// A listening socket on 127.0.0.1 (an ephemeral port) with the smallest queue of pending
// connections the system allows, for tests of a client whose connect is not answered. It is
// never accepted from; close it with the platform's SocketApi. One file per platform.

#include "platform/net/SocketApi.h"

#include <cstdint>

namespace calvento::test
{

// The listening socket, and its port in `port`; kInvalidSocket when it cannot be made. The
// socket library must be started.
net::SocketHandle ListenWithoutQueue(std::uint16_t& port);

} // namespace calvento::test
