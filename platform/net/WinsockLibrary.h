#pragma once

// Starts and cleans up Windows Sockets for this module, one call at a time.
//
// [any thread] Each WSAStartup owes one WSACleanup, and the last WSACleanup closes every
// socket of the process. Wine keeps the count of starts in a plain counter: starts and
// cleanups made at once on several threads (channels rendered side by side, a server's
// connection threads) can lose a count and close sockets that are still in use. Every start
// and cleanup of this module goes through here, under one lock.

#include <cstdint>

namespace calvento::net
{

// WSAStartup's result: 0 when the library was started (a StopWinsock is then owed).
int StartWinsock(std::uint16_t version);
void StopWinsock();

} // namespace calvento::net
