// POSIX sockets. There is no socket library to start: startup() and cleanup() do nothing.

#include "platform/net/ResolveAddresses.h"
#include "platform/net/SocketApi.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <poll.h>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace calvento::net
{
namespace
{

// ResolveAddresses copies the hints into addrinfo untranslated, so the numbers have to match.
static_assert(kFamilyUnspecified == AF_UNSPEC && kSocketTypeStream == SOCK_STREAM &&
                  kProtocolTcp == IPPROTO_TCP && kResolveNumericHost == AI_NUMERICHOST,
              "resolution hints must be the platform's values");
// ResolveAddresses records a length of 0 for an address that does not fit, so the buffer must hold
// the largest one.
static_assert(sizeof(sockaddr_storage) <= Address::kMaxBytes, "socket address too large");

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL; // a closed peer gives an error, not SIGPIPE
#else
constexpr int kSendFlags = 0;
#endif

int Descriptor(SocketHandle socket)
{
    return static_cast<int>(socket);
}

// The end of a connection that `descriptor` (non-blocking) has started: 0 once connected, the
// connection's error, or ETIMEDOUT when `milliseconds` pass first.
int AwaitConnection(int descriptor, std::uint32_t milliseconds)
{
    using Clock = std::chrono::steady_clock;
    // One fixed deadline on the steady clock: an interrupted poll resumes with the time left
    // instead of starting over, and changes to the system time have no effect.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    pollfd watched{descriptor, POLLOUT, 0};
    for (;;)
    {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as expired.
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return ETIMEDOUT;
        // poll takes an int. A wait of 3,000,000,000 ms is cut to 2,147,483,647 and the loop polls
        // again for the rest.
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
        if (ready > 0)
            break;
        // A signal or a poll that ran out goes round again, and the deadline check above decides.
        if (ready < 0 && errno != EINTR)
            return errno;
    }
    // poll also wakes for a failed attempt, so SO_ERROR tells the outcome: 0 when connected,
    // otherwise the connection's error.
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

class PosixSocketApi final : public SocketApi
{
public:
    int startup(std::uint16_t) override { return 0; }

    void cleanup() override {}

    // The template names no platform function, so getaddrinfo and freeaddrinfo are passed in.
    // EAI_MEMORY keeps a failed allocation among getaddrinfo's own codes.
    int resolve(const char* host, const char* service, const ResolveHints& hints,
                AddressList** list) override
    {
        return ResolveAddresses<addrinfo>(
            host, service, hints, list,
            [](const char* h, const char* s, const addrinfo* w, addrinfo** f)
            { return ::getaddrinfo(h, s, w, f); },
            [](addrinfo* f) { ::freeaddrinfo(f); }, EAI_MEMORY);
    }

    void releaseAddresses(AddressList* list) override
    {
        // Null is accepted. The resolver's list is freed first because the pointer to it lives in
        // the object deleted last.
        if (list == nullptr)
            return;
        if (list->native != nullptr)
            ::freeaddrinfo(static_cast<addrinfo*>(list->native));
        delete list;
    }

    SocketHandle openSocket(int family, int socketType, int protocol) override
    {
        const int descriptor = ::socket(family, socketType, protocol);
        // Descriptor 0 is valid; only negative values mean failure.
        return descriptor < 0 ? kInvalidSocket : static_cast<SocketHandle>(descriptor);
    }

    int connect(SocketHandle socket, const Address& address) override
    {
        const int result =
            ::connect(Descriptor(socket), reinterpret_cast<const sockaddr*>(address.bytes),
                      static_cast<socklen_t>(address.length));
        return result == 0 ? 0 : errno;
    }

    // Makes the socket non-blocking for the connect alone. A time-out does not cancel the attempt
    // or close the socket; that is left to the caller.
    int connectWithin(SocketHandle socket, const Address& address,
                      std::uint32_t milliseconds) override
    {
        const int descriptor = Descriptor(socket);
        // The flags are kept so that the socket gets back exactly the mode it came with.
        const int flags = ::fcntl(descriptor, F_GETFL);
        if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) != 0)
            return errno;
        int result = 0;
        // A connect that succeeds at once leaves result at 0. EINPROGRESS means it is under way
        // and worth waiting for; another error is final. The error is stored before the next fcntl
        // can change errno.
        if (::connect(descriptor, reinterpret_cast<const sockaddr*>(address.bytes),
                      static_cast<socklen_t>(address.length)) != 0)
            result = errno == EINPROGRESS ? AwaitConnection(descriptor, milliseconds) : errno;
        ::fcntl(descriptor, F_SETFL, flags);
        return result;
    }

    // May send less than `length`, and the caller then sends the rest. A call interrupted before
    // any byte was taken is repeated.
    long send(SocketHandle socket, const char* data, std::size_t length) override
    {
        for (;;)
        {
            const ssize_t sent = ::send(Descriptor(socket), data, length, kSendFlags);
            if (sent >= 0 || errno != EINTR)
                return static_cast<long>(sent);
        }
    }

    int shutdownSend(SocketHandle socket) override
    {
        return ::shutdown(Descriptor(socket), SHUT_WR) == 0 ? 0 : errno;
    }

    long receive(SocketHandle socket, char* buffer, std::size_t capacity) override
    {
        for (;;)
        {
            const ssize_t received = ::recv(Descriptor(socket), buffer, capacity, 0);
            // Only an interruption is retried. A receive time-out sets a different errno, so it
            // reaches the caller as -1.
            if (received >= 0 || errno != EINTR)
                return static_cast<long>(received);
        }
    }

    int setReceiveTimeout(SocketHandle socket, std::uint32_t milliseconds) override
    {
        timeval limit{};
        // 1500 ms becomes 1 s and 500000 microseconds; 0 gives a zero timeval, which means no
        // limit.
        limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
        limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
        return ::setsockopt(Descriptor(socket), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0
                   ? 0
                   : errno;
    }

    void close(SocketHandle socket) override { ::close(Descriptor(socket)); }
};

} // namespace

SocketApi& PlatformSocketApi()
{
    // Made on the first call and shared by all callers, which works because the class has no data
    // members.
    static PosixSocketApi api;
    return api;
}

} // namespace calvento::net
