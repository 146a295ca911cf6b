#pragma once

// The TCP client operations that the companion link needs, behind one small interface so
// that plug-in code never includes an operating-system header. One implementation per
// platform (Winsock 2 on Windows, POSIX sockets elsewhere); tests wrap the platform's
// implementation to shape its results. The loopback listener (Listener.h) is written over
// it too, with the few server calls it adds in ListenerCalls.h.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace calvento::net
{

// A socket as the platform knows it (a Winsock SOCKET or a POSIX descriptor).
using SocketHandle = std::uintptr_t;
constexpr SocketHandle kInvalidSocket = ~SocketHandle{0};

// Resolution hint values. They are the same numbers on every supported platform.
constexpr int kFamilyUnspecified = 0;  // AF_UNSPEC: every family that resolution returns
constexpr int kSocketTypeStream = 1;   // SOCK_STREAM
constexpr int kProtocolTcp = 6;        // IPPROTO_TCP
constexpr int kResolveNumericHost = 4; // AI_NUMERICHOST: a numeric address, never a lookup

struct ResolveHints
{
    int family = kFamilyUnspecified;
    int socketType = kSocketTypeStream;
    int protocol = kProtocolTcp;
    int flags = 0;
};

// One resolved address: what socket() needs and the platform's socket address bytes.
struct Address
{
    static constexpr std::size_t kMaxBytes = 128;

    int family = 0;
    int socketType = 0;
    int protocol = 0;
    unsigned char bytes[kMaxBytes] = {};
    std::size_t length = 0;
};

// The result of one resolution, in the order the resolver returned the addresses. Made by
// SocketApi::resolve and handed back to the same SocketApi's releaseAddresses exactly once.
struct AddressList
{
    std::vector<Address> addresses;
    void* native = nullptr; // the resolver's own list, owned by the SocketApi that made it
};

// Every operation is safe to call from any thread; the calls on one socket come from one
// thread at a time. Results: 0 (or a count) on success, non-zero (or a negative count) on
// failure, as noted per operation.
class SocketApi
{
public:
    virtual ~SocketApi() = default;

    // Starts the socket library for one exchange, asking for `version` (0x0202 asks for
    // 2.2). Starts are counted: each successful one is paired with one cleanup().
    virtual int startup(std::uint16_t version) = 0;
    virtual void cleanup() = 0;

    // 0 and a new list in *list, or the resolver's non-zero error (then *list is null).
    virtual int resolve(const char* host, const char* service, const ResolveHints& hints,
                        AddressList** list) = 0;
    virtual void releaseAddresses(AddressList* list) = 0;

    // kInvalidSocket when no socket could be made.
    virtual SocketHandle openSocket(int family, int socketType, int protocol) = 0;
    // 0 once connected; non-zero when the address refused or could not be reached.
    virtual int connect(SocketHandle socket, const Address& address) = 0;
    // The same, giving up when the connection is not made within `milliseconds` (at least 1):
    // non-zero then too. The socket is back in blocking mode afterwards.
    virtual int connectWithin(SocketHandle socket, const Address& address,
                              std::uint32_t milliseconds) = 0;
    // Bytes sent (blocking until the platform took some), or -1 on error.
    virtual long send(SocketHandle socket, const char* data, std::size_t length) = 0;
    // Closes the sending direction; 0 on success.
    virtual int shutdownSend(SocketHandle socket) = 0;
    // Bytes received (at most `capacity`), 0 when the peer closed the connection, -1 on an
    // error, including a receive time-out.
    virtual long receive(SocketHandle socket, char* buffer, std::size_t capacity) = 0;
    // Every later receive on the socket fails when no byte arrives within `milliseconds`
    // (0 waits without limit). 0 on success.
    virtual int setReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) = 0;
    virtual void close(SocketHandle socket) = 0;
};

// The platform's implementation. It keeps no state between calls.
SocketApi& PlatformSocketApi();

} // namespace calvento::net
