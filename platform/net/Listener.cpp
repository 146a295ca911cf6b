// What connections do alike on every platform; the socket calls are in ListenerPosix.cpp and
// ListenerWin.cpp.
#include "platform/net/Listener.h"

#include <utility>

namespace calvento::net
{

Connection::Connection(SocketHandle socket) : mSocket(socket) {}

Connection::~Connection()
{
    close();
}

Connection::Connection(Connection&& other) noexcept
    : mSocket(std::exchange(other.mSocket, kInvalidSocket))
{
}

Connection& Connection::operator=(Connection&& other) noexcept
{
    if (this != &other)
    {
        close();
        mSocket = std::exchange(other.mSocket, kInvalidSocket);
    }
    return *this;
}

} // namespace calvento::net
