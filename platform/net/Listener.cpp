// What connections do alike on every platform; the socket calls are in ListenerPosix.cpp and
// ListenerWin.cpp.
#include "platform/net/Listener.h"

#include <utility>

namespace calvento::net
{

Connection::Connection(SocketHandle socket) : socket_(socket) {}

Connection::~Connection()
{
    close();
}

Connection::Connection(Connection&& other) noexcept
    : socket_(std::exchange(other.socket_, kInvalidSocket))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other)
    {
        close();
        socket_ = std::exchange(other.socket_, kInvalidSocket);
    }
    return *this;
}

} // namespace calvento::net
