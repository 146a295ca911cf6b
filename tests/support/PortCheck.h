#pragma once

// Whether another program already listens on a TCP port that tests need for themselves, and
// which one where the system tells (Linux: /proc/net/tcp and the processes' descriptors;
// Windows: only that the port is taken).

#include <cstdint>
#include <string>

namespace calvento::test
{

// An empty text when nothing listens on `port` of the loopback. Otherwise one line (no line
// end) naming the port and, where known, the program, e.g. "port 51121 is already in use by
// reference-companion (process 4242): stop it before running these tests".
std::string PortInUseMessage(std::uint16_t port);

// The platform's part: whether the system's own tables show a listener on `port`, and its
// program and process where they tell; nothing where there are no such tables.
struct PortOwner
{
    bool listening = false;
    std::string program;
    long process = 0;
};
PortOwner FindPortOwner(std::uint16_t port);

} // namespace calvento::test
