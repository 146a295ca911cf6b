// Windows Sockets 2.

#include "platform/net/ResolveAddresses.h"
#include "platform/net/SocketApi.h"
#include "platform/net/WinsockLibrary.h"

#include <cstring>
#include <new>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace calvento::net
{
namespace
{

// The hints reach getaddrinfo as plain numbers, so a mismatch would ask for the wrong family or
// protocol.
static_assert(kFamilyUnspecified == AF_UNSPEC && kSocketTypeStream == SOCK_STREAM &&
                  kProtocolTcp == IPPROTO_TCP && kResolveNumericHost == AI_NUMERICHOST,
              "resolution hints must be the platform's values");
static_assert(sizeof(SOCKADDR_STORAGE) <= Address::kMaxBytes, "socket address too large");
// openSocket relies on this: its cast passes a failed socket() on as kInvalidSocket without a
// check.
static_assert(sizeof(SOCKET) == sizeof(SocketHandle) && INVALID_SOCKET == kInvalidSocket,
              "SocketHandle must carry a SOCKET unchanged");

constexpr int kMaxChunk = 0x7fffffff; // send and recv take an int length

// Cuts a length to what an int can hold: 3,000,000,000 becomes 2,147,483,647. The transfer is then
// short and the caller goes on from the returned count.
int ChunkLength(std::size_t length)
{
    return length > static_cast<std::size_t>(kMaxChunk) ? kMaxChunk : static_cast<int>(length);
}

// The end of a connection that `socket` (non-blocking) has started: 0 once connected, the
// connection's error, or WSAETIMEDOUT when `milliseconds` pass first.
int AwaitConnection(SOCKET socket, std::uint32_t milliseconds)
{
    // Winsock reports a made connection in the write set and a failed one in the exception set.
    // Without the second set, a refusal would look like a time-out.
    fd_set writable;
    fd_set failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(socket, &writable);
    FD_SET(socket, &failed);
    timeval limit{};
    // Whole seconds and the remainder in microseconds: 2500 ms becomes 2 s and 500000.
    limit.tv_sec = static_cast<long>(milliseconds / 1000);
    limit.tv_usec = static_cast<long>((milliseconds % 1000) * 1000);
    // Winsock ignores the first argument, which exists for compatibility with Berkeley sockets.
    const int ready = ::select(0, nullptr, &writable, &failed, &limit);
    if (ready == 0)
        return WSAETIMEDOUT;
    if (ready == SOCKET_ERROR)
        return ::WSAGetLastError();
    // select tells only that the attempt has ended; SO_ERROR holds the reason for a failure.
    int error = 0;
    int length = sizeof error;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0)
        return ::WSAGetLastError();
    // A socket in the exception set has failed even if SO_ERROR holds 0, so a non-zero code is
    // returned to keep callers from taking it as connected.
    if (FD_ISSET(socket, &failed) && error == 0)
        return WSAECONNREFUSED;
    return error;
}

// Keeps no state of its own. Its socket calls need a successful startup() that has not yet been
// matched by cleanup().
class WinsockSocketApi final : public SocketApi
{
public:
    int startup(std::uint16_t version) override { return StartWinsock(version); }

    void cleanup() override { StopWinsock(); }

    int resolve(const char* host, const char* service, const ResolveHints& hints,
                AddressList** list) override
    {
        // WSA_NOT_ENOUGH_MEMORY is what Winsock's getaddrinfo itself gives when memory runs out,
        // so callers see one code for both cases.
        return ResolveAddresses<addrinfo>(
            host, service, hints, list,
            [](const char* h, const char* s, const addrinfo* w, addrinfo** f)
            { return ::getaddrinfo(h, s, w, f); },
            [](addrinfo* f) { ::freeaddrinfo(f); }, WSA_NOT_ENOUGH_MEMORY);
    }

    void releaseAddresses(AddressList* list) override
    {
        if (list == nullptr)
            return;
        // Freed before the AddressList, which holds the only pointer to it here.
        if (list->native != nullptr)
            ::freeaddrinfo(static_cast<addrinfo*>(list->native));
        delete list;
    }

    SocketHandle openSocket(int family, int socketType, int protocol) override
    {
        return static_cast<SocketHandle>(::socket(family, socketType, protocol));
    }

    int connect(SocketHandle socket, const Address& address) override
    {
        const int result =
            ::connect(static_cast<SOCKET>(socket), reinterpret_cast<const sockaddr*>(address.bytes),
                      static_cast<int>(address.length));
        // Winsock keeps its error apart from errno, and it is read before another socket call can
        // replace it.
        return result == 0 ? 0 : ::WSAGetLastError();
    }

    // Switches to non-blocking mode so that connect returns at once and the wait can be limited.
    // After a time-out the socket is still open, for the caller to close.
    int connectWithin(SocketHandle socket, const Address& address,
                      std::uint32_t milliseconds) override
    {
        const SOCKET handle = static_cast<SOCKET>(socket);
        u_long nonBlocking = 1;
        if (::ioctlsocket(handle, FIONBIO, &nonBlocking) != 0)
            return ::WSAGetLastError();
        int result = 0;
        if (::connect(handle, reinterpret_cast<const sockaddr*>(address.bytes),
                      static_cast<int>(address.length)) != 0)
        {
            result = ::WSAGetLastError();
            // Winsock's sign that a non-blocking connect is under way; other errors are final and
            // are returned without waiting.
            if (result == WSAEWOULDBLOCK)
                result = AwaitConnection(handle, milliseconds);
        }
        // Reached on success, error and time-out alike. Winsock cannot report a socket's earlier
        // mode, so blocking is set outright, and result already holds the error.
        u_long blocking = 0;
        ::ioctlsocket(handle, FIONBIO, &blocking);
        return result;
    }

    long send(SocketHandle socket, const char* data, std::size_t length) override
    {
        // The count can be below `length`, both from the cut and because send may take less.
        const int sent = ::send(static_cast<SOCKET>(socket), data, ChunkLength(length), 0);
        return sent == SOCKET_ERROR ? -1 : sent;
    }

    int shutdownSend(SocketHandle socket) override
    {
        return ::shutdown(static_cast<SOCKET>(socket), SD_SEND) == 0 ? 0 : ::WSAGetLastError();
    }

    long receive(SocketHandle socket, char* buffer, std::size_t capacity) override
    {
        const int received = ::recv(static_cast<SOCKET>(socket), buffer, ChunkLength(capacity), 0);
        // A receive time-out is also a SOCKET_ERROR, so it gives -1, while 0 is kept for a peer
        // that closed.
        return received == SOCKET_ERROR ? -1 : received;
    }

    int setReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) override
    {
        // Winsock takes this option as a DWORD of milliseconds, not a timeval, so the value passes
        // unchanged and 0 means no limit.
        const DWORD limit = milliseconds;
        const int result = ::setsockopt(static_cast<SOCKET>(socket), SOL_SOCKET, SO_RCVTIMEO,
                                        reinterpret_cast<const char*>(&limit), sizeof limit);
        return result == 0 ? 0 : ::WSAGetLastError();
    }

    void close(SocketHandle socket) override { ::closesocket(static_cast<SOCKET>(socket)); }
};

} // namespace

SocketApi& PlatformSocketApi()
{
    // Created on the first call; later calls return the same object.
    static WinsockSocketApi api;
    return api;
}

} // namespace calvento::net
