// Windows Sockets 2.

#include "platform/net/ResolveAddresses.h"
#include "platform/net/SocketApi.h"

#include <cstring>
#include <new>

#include <winsock2.h>
#include <ws2tcpip.h>

namespace calvento::net
{
namespace
{

static_assert(kFamilyUnspecified == AF_UNSPEC && kSocketTypeStream == SOCK_STREAM &&
                  kProtocolTcp == IPPROTO_TCP,
              "resolution hints must be the platform's values");
static_assert(sizeof(SOCKADDR_STORAGE) <= Address::kMaxBytes, "socket address too large");
static_assert(sizeof(SOCKET) == sizeof(SocketHandle) && INVALID_SOCKET == kInvalidSocket,
              "SocketHandle must carry a SOCKET unchanged");

constexpr int kMaxChunk = 0x7fffffff; // send and recv take an int length

int ChunkLength(std::size_t length)
{
    return length > static_cast<std::size_t>(kMaxChunk) ? kMaxChunk : static_cast<int>(length);
}

class WinsockSocketApi final : public SocketApi
{
public:
    int startup(std::uint16_t version) override
    {
        WSADATA data;
        return ::WSAStartup(version, &data);
    }

    void cleanup() override { ::WSACleanup(); }

    int resolve(const char* host, const char* service, const ResolveHints& hints,
                AddressList** list) override
    {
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
        return result == 0 ? 0 : ::WSAGetLastError();
    }

    long send(SocketHandle socket, const char* data, std::size_t length) override
    {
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
        return received == SOCKET_ERROR ? -1 : received;
    }

    int setReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) override
    {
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
    static WinsockSocketApi api;
    return api;
}

} // namespace calvento::net
