/*
 * Makes the listening socket with Winsock calls, which need WSAStartup to have succeeded first.
 * The caller owns the returned socket; a failure after its creation closes it here.
 */
#include "tests/support/ListenWithoutQueue.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace calvento::test
{

net::SocketHandle ListenWithoutQueue(std::uint16_t& port)
{
    const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return net::kInvalidSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(socket, 0) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::closesocket(socket);
        return net::kInvalidSocket;
    }
    // The port arrives in network byte order: 51121 (0xC7B1) would read as 45511 (0xB1C7) on a
    // little-endian machine without ntohs.
    port = ntohs(address.sin_port);
    return static_cast<net::SocketHandle>(socket);
}

} // namespace calvento::test
