// Loopback listener and accepted connections on Windows Sockets 2. The listener and every
// open connection each hold one start of the socket library.

#include "platform/net/Listener.h"
#include "platform/net/WinsockLibrary.h"

#include <utility>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace calvento::net
{
namespace
{

constexpr WORD kLibraryVersion = 0x0202;
// How often a waiting accept() looks whether it has been stopped.
constexpr long kStopCheckMicroseconds = 50 * 1000;

// Handles are stored as SocketHandle and turned back into a SOCKET just for the library calls.
SOCKET Native(SocketHandle socket)
{
    return static_cast<SOCKET>(socket);
}

bool StartLibrary()
{
    return StartWinsock(kLibraryVersion) == 0;
}

bool SetBlocking(SOCKET socket, bool blocking)
{
    // FIONBIO takes 1 for non-blocking and 0 for blocking, the reverse of the parameter.
    u_long nonBlocking = blocking ? 0 : 1;
    return ::ioctlsocket(socket, FIONBIO, &nonBlocking) == 0;
}

// A non-blocking listening socket bound to `address`, or kInvalidSocket.
SocketHandle ListenOn(const sockaddr* address, int length, bool ipv6)
{
    const SOCKET socket = ::socket(address->sa_family, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET)
        return kInvalidSocket;
    // Set before bind, where it takes effect: no other socket can then bind this address and port,
    // even with SO_REUSEADDR.
    const BOOL on = TRUE;
    ::setsockopt(socket, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on);
    // An IPv6-only socket leaves IPv4 alone, so both listeners can hold the same port number.
    if (ipv6)
        ::setsockopt(socket, IPPROTO_IPV6, IPV6_V6ONLY, reinterpret_cast<const char*>(&on),
                     sizeof on);
    // Non-blocking mode matters to Listener::accept(): a client may vanish between select and
    // accept, and a blocking accept would then hang past stop().
    if (::bind(socket, address, length) != 0 || ::listen(socket, SOMAXCONN) != 0 ||
        !SetBlocking(socket, false))
    {
        ::closesocket(socket);
        return kInvalidSocket;
    }
    return static_cast<SocketHandle>(socket);
}

} // namespace

// True also when the peer has closed, since select counts that as readable; the next read() then
// returns 0. False covers a time-out, a select error and a closed connection alike.
bool Connection::waitReadable(std::uint32_t milliseconds)
{
    if (!isOpen())
        return false;
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(Native(mSocket), &readable);
    timeval limit{};
    // The split keeps tv_usec below one million: 2500 ms becomes 2 s and 500000 microseconds.
    limit.tv_sec = static_cast<long>(milliseconds / 1000);
    limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
    return ::select(0, &readable, nullptr, nullptr, &limit) > 0;
}

long Connection::read(char* buffer, std::size_t capacity)
{
    // recv takes an int length, so a larger capacity is cut to the largest int and the caller gets
    // fewer bytes.
    const int length = capacity > 0x7fffffff ? 0x7fffffff : static_cast<int>(capacity);
    const int received = ::recv(Native(mSocket), buffer, length, 0);
    return received == SOCKET_ERROR ? -1 : received;
}

// send may take just part of the data, so the loop moves on by what was taken. After false, some
// bytes may already have been sent; a zero length succeeds without a call.
bool Connection::writeAll(const char* data, std::size_t length)
{
    while (length > 0)
    {
        const int piece = length > 0x7fffffff ? 0x7fffffff : static_cast<int>(length);
        const int sent = ::send(Native(mSocket), data, piece, 0);
        if (sent == SOCKET_ERROR || sent == 0)
            return false;
        data += sent;
        length -= static_cast<std::size_t>(sent);
    }
    return true;
}

// The peer sees the end of the data, while this side can still read.
bool Connection::shutdownSend()
{
    return ::shutdown(Native(mSocket), SD_SEND) == 0;
}

void Connection::reset()
{
    if (!isOpen())
        return;
    // Lingering switched on with a time of zero makes closesocket drop unsent data and reset the
    // connection. It must be set before close() gives up the handle.
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(Native(mSocket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                 sizeof abort);
    close();
}

// The handle is swapped for kInvalidSocket as it is closed, so a second call does nothing and the
// connection's library start is given back once.
void Connection::close()
{
    if (!isOpen())
        return;
    ::closesocket(Native(std::exchange(mSocket, kInvalidSocket)));
    StopWinsock();
}

Listener::Listener() : mLibraryStarted(StartLibrary()) {}

Listener::~Listener()
{
    // Sockets go first, while the library is still started for them.
    closeSockets();
    if (mLibraryStarted)
        StopWinsock();
}

bool Listener::open(std::uint16_t port, bool ipv6)
{
    if (mSockets[0] != kInvalidSocket)
        return false;
    if (!mLibraryStarted)
        return false;
    sockaddr_in ipv4{};
    ipv4.sin_family = AF_INET;
    ipv4.sin_port = htons(port);
    ipv4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    mSockets[0] = ListenOn(reinterpret_cast<const sockaddr*>(&ipv4), sizeof ipv4, false);
    if (mSockets[0] == kInvalidSocket)
        return false;
    // With port 0 the system picks a free port, so the real number is read back and then reused
    // for IPv6.
    int length = sizeof ipv4;
    if (::getsockname(Native(mSockets[0]), reinterpret_cast<sockaddr*>(&ipv4), &length) != 0)
    {
        closeSockets();
        return false;
    }
    mPort = ntohs(ipv4.sin_port);

    if (ipv6)
    {
        // IPv6 is optional: if this bind fails, mSockets[1] stays kInvalidSocket, accept() skips
        // it and open() still succeeds.
        sockaddr_in6 loopback6{};
        loopback6.sin6_family = AF_INET6;
        loopback6.sin6_port = htons(mPort);
        loopback6.sin6_addr = in6addr_loopback;
        mSockets[1] =
            ListenOn(reinterpret_cast<const sockaddr*>(&loopback6), sizeof loopback6, true);
    }
    return true;
}

Connection Listener::accept()
{
    mOutOfDescriptors = false;
    while (!mStopped.load())
    {
        // select overwrites the set with the ready sockets, so it is filled again on each pass.
        fd_set readable;
        FD_ZERO(&readable);
        for (SocketHandle socket : mSockets)
        {
            if (socket != kInvalidSocket)
                FD_SET(Native(socket), &readable);
        }
        // Winsock's select fails when given no sockets, so a listener that is not open returns
        // here.
        if (readable.fd_count == 0)
            return Connection();
        timeval limit{0, kStopCheckMicroseconds};
        const int ready = ::select(0, &readable, nullptr, nullptr, &limit);
        if (ready == SOCKET_ERROR)
            return Connection();
        for (SocketHandle socket : mSockets)
        {
            // IPv4 is looked at first. If both are ready, the IPv6 client stays queued for a later
            // call.
            if (ready <= 0 || socket == kInvalidSocket || !FD_ISSET(Native(socket), &readable))
                continue;
            const SOCKET accepted = ::accept(Native(socket), nullptr, nullptr);
            if (accepted == INVALID_SOCKET)
            {
                const int failure = ::WSAGetLastError();
                // Retrying at once would probably meet the same shortage, so the caller is told
                // through mOutOfDescriptors. Other failures, such as a client that has gone, just
                // move on.
                if (failure == WSAEMFILE || failure == WSAENOBUFS)
                {
                    mOutOfDescriptors = true;
                    return Connection();
                }
                continue;
            }
            // Accepted sockets inherit the listening socket's non-blocking mode.
            if (!SetBlocking(accepted, true) || !StartLibrary())
            {
                ::closesocket(accepted);
                continue;
            }
            // The start made just above now belongs to this connection, and its close() gives it
            // back.
            return Connection(static_cast<SocketHandle>(accepted));
        }
    }
    return Connection();
}

// Sets the flag alone and closes nothing; a waiting accept() notices when its current select ends,
// after about 50 ms at the latest.
void Listener::stop()
{
    mStopped.store(true);
}

void Listener::closeSockets()
{
    for (SocketHandle& socket : mSockets)
    {
        if (socket != kInvalidSocket)
            ::closesocket(Native(std::exchange(socket, kInvalidSocket)));
    }
}

} // namespace calvento::net
