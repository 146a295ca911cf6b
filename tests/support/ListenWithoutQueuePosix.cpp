/*
 * Makes the listening socket with POSIX calls: bind, listen, then ask the system which port it
 * chose. On failure the descriptor is closed and `port` is left untouched.
 */
#include "tests/support/ListenWithoutQueue.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace calvento::test
{

net::SocketHandle ListenWithoutQueue(std::uint16_t& port)
{
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (descriptor < 0)
        return net::kInvalidSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address asks for port 0, so the real number is known only after bind, through
    // getsockname.
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, 0) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    {
        ::close(descriptor);
        return net::kInvalidSocket;
    }
    port = ntohs(address.sin_port);
    return static_cast<net::SocketHandle>(descriptor);
}

} // namespace calvento::test
