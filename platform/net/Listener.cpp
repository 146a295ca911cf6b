// The listener and its connections, written once over SocketApi; the calls that differ per
// system are in ListenerCallsPosix.cpp and ListenerCallsWin.cpp. The listener and every open
// connection each hold one start of the socket library (a no-op on POSIX).
#include "platform/net/Listener.h"

#include "platform/net/ListenerCalls.h"

#include <string>
#include <utility>

namespace calvento::net
{
namespace
{

constexpr std::uint16_t kLibraryVersion = 0x0202;
// How often a waiting accept() looks whether it has been stopped.
constexpr std::uint32_t kStopCheckMilliseconds = 50;

SocketApi& Api()
{
    return PlatformSocketApi();
}

// A non-blocking socket listening at `port` of the numeric loopback address `host`
// ("127.0.0.1" or "::1"), or kInvalidSocket; then *addressInUse says whether another listener
// held the port.
SocketHandle ListenOnLoopback(const char* host, std::uint16_t port, bool* addressInUse)
{
    *addressInUse = false;
    const std::string service = std::to_string(port);
    ResolveHints hints;
    hints.flags = kResolveNumericHost;
    AddressList* list = nullptr;
    if (Api().resolve(host, service.c_str(), hints, &list) != 0)
        return kInvalidSocket;
    SocketHandle socket = kInvalidSocket;
    if (!list->addresses.empty())
    {
        const Address& address = list->addresses.front();
        socket = Api().openSocket(address.family, address.socketType, address.protocol);
        if (socket != kInvalidSocket &&
            (!ListenOn(socket, address, addressInUse) || !SetBlocking(socket, false)))
            Api().close(std::exchange(socket, kInvalidSocket));
    }
    Api().releaseAddresses(list);
    return socket;
}

} // namespace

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

bool Connection::waitReadable(std::uint32_t milliseconds)
{
    if (!isOpen())
        return false;
    bool ready = false;
    return WaitReadable(&mSocket, 1, milliseconds, &ready) > 0;
}

long Connection::read(char* buffer, std::size_t capacity)
{
    return Api().receive(mSocket, buffer, capacity);
}

bool Connection::writeAll(const char* data, std::size_t length)
{
    while (length > 0)
    {
        const long sent = Api().send(mSocket, data, length);
        if (sent <= 0)
            return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

bool Connection::shutdownSend()
{
    return Api().shutdownSend(mSocket) == 0;
}

void Connection::reset()
{
    if (!isOpen())
        return;
    ResetOnClose(mSocket);
    close();
}

void Connection::close()
{
    if (!isOpen())
        return;
    Api().close(std::exchange(mSocket, kInvalidSocket));
    Api().cleanup();
}

Listener::Listener() : mLibraryStarted(Api().startup(kLibraryVersion) == 0) {}

Listener::~Listener()
{
    closeSockets();
    if (mLibraryStarted)
        Api().cleanup();
}

bool Listener::open(std::uint16_t port, bool ipv6)
{
    if (mSockets[0] != kInvalidSocket || !mLibraryStarted)
        return false;
    mSockets[0] = ListenOnLoopback("127.0.0.1", port, &mAddressInUse);
    if (mSockets[0] == kInvalidSocket)
        return false;
    mPort = BoundPort(mSockets[0]);
    if (mPort == 0)
    {
        closeSockets();
        return false;
    }
    bool ipv6InUse = false;
    if (ipv6)
        mSockets[1] = ListenOnLoopback("::1", mPort, &ipv6InUse);
    return true;
}

Connection Listener::accept()
{
    mOutOfDescriptors = false;
    while (!mStopped.load())
    {
        SocketHandle listening[2];
        std::size_t count = 0;
        for (SocketHandle socket : mSockets)
        {
            if (socket != kInvalidSocket)
                listening[count++] = socket;
        }
        if (count == 0)
            return Connection();
        bool ready[2] = {false, false};
        const int readyCount = WaitReadable(listening, count, kStopCheckMilliseconds, ready);
        if (readyCount < 0)
            return Connection();
        for (std::size_t i = 0; i < count; ++i)
        {
            if (!ready[i])
                continue;
            const SocketHandle accepted = Accept(listening[i], &mOutOfDescriptors);
            if (mOutOfDescriptors)
                return Connection();
            if (accepted == kInvalidSocket)
                continue;
            // Connections block, whatever the listening socket does; each open one holds a
            // start of the socket library of its own.
            if (!SetBlocking(accepted, true) || Api().startup(kLibraryVersion) != 0)
            {
                Api().close(accepted);
                continue;
            }
            return Connection(accepted);
        }
    }
    return Connection();
}

void Listener::stop()
{
    mStopped.store(true);
}

void Listener::closeSockets()
{
    for (SocketHandle& socket : mSockets)
    {
        if (socket != kInvalidSocket)
            Api().close(std::exchange(socket, kInvalidSocket));
    }
}

} // namespace calvento::net
