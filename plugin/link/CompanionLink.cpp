/*
 * Runs one request/response exchange over a new connection: resolve the endpoint, connect to the
 * first address that accepts, send, half-close, then receive until the peer closes. Each failure
 * returns the step it happened in, after undoing what was acquired so far, so a new early return
 * must release the same things. One Deadline, started at the top, is shared by the connects and
 * receives, so time spent in one phase shortens the next.
 */
#include "plugin/link/CompanionLink.h"

#include "platform/net/SocketApi.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace calvento
{
namespace
{

constexpr std::chrono::milliseconds::rep kLongestWait = 0x7fffffff;

using Clock = std::chrono::steady_clock;

// The end of an exchange's time, or none.
class Deadline
{
public:
    // With no bound, mEnd is simply the present moment and left() would give 0, so callers must
    // ask bounded() first.
    explicit Deadline(std::chrono::milliseconds bound)
        : mBounded(bound > CompanionLink::kUnboundedWait), mEnd(Clock::now() + bound)
    {
    }

    bool bounded() const { return mBounded; }
    // Whole milliseconds left, 0 once the deadline has passed.
    std::uint32_t left() const
    {
        // The cast drops fractions: 0.9 ms left counts as 0, which callers treat as expired.
        const auto rest =
            std::chrono::duration_cast<std::chrono::milliseconds>(mEnd - Clock::now()).count();
        return rest <= 0 ? 0 : static_cast<std::uint32_t>(std::min(rest, kLongestWait));
    }

private:
    bool mBounded;
    Clock::time_point mEnd;
};

} // namespace

CompanionLink::CompanionLink(CompanionEndpoint endpoint)
    : CompanionLink(std::move(endpoint), net::PlatformSocketApi())
{
}

CompanionLink::CompanionLink(CompanionEndpoint endpoint, net::SocketApi& sockets)
    : mEndpoint(std::move(endpoint)), mSockets(sockets)
{
}

LinkStep CompanionLink::Exchange(const char* request, bool stopOnSocketFailure,
                                 std::chrono::milliseconds answerWait, LinkAnswer& answer) const
{
    answer.Clear();
    if (request == nullptr)
        request = "";
    // Started before startup and resolve so that the time they take is deducted from the connects
    // and receives.
    const Deadline deadline(answerWait);

    if (mSockets.startup(kSocketLibraryVersion) != 0)
        return LinkStep::Startup;

    net::AddressList* addresses = nullptr;
    if (mSockets.resolve(mEndpoint.host.c_str(), mEndpoint.service.c_str(), net::ResolveHints{},
                         &addresses) != 0)
    {
        mSockets.cleanup();
        return LinkStep::Resolve;
    }

    net::SocketHandle socket = net::kInvalidSocket;
    if (addresses != nullptr)
    {
        for (const net::Address& address : addresses->addresses)
        {
            socket = mSockets.openSocket(address.family, address.socketType, address.protocol);
            if (socket == net::kInvalidSocket)
            {
                if (!stopOnSocketFailure)
                    continue;
                mSockets.releaseAddresses(addresses);
                mSockets.cleanup();
                return LinkStep::Socket;
            }
            int refused = 0;
            // Once the time is up no connect is attempted: the address counts as refused, and so
            // do those after it.
            if (!deadline.bounded())
                refused = mSockets.connect(socket, address);
            else if (const std::uint32_t left = deadline.left(); left > 0)
                refused = mSockets.connectWithin(socket, address, left);
            else
                refused = 1;
            if (refused == 0)
                break;
            mSockets.close(socket);
            socket = net::kInvalidSocket;
        }
    }
    mSockets.releaseAddresses(addresses);

    if (socket == net::kInvalidSocket)
    {
        mSockets.cleanup();
        return LinkStep::Connect;
    }

    // A blocking send takes the whole request at once; should it take less, the rest
    // follows rather than the request going out cut short.
    const std::size_t length = std::strlen(request);
    std::size_t sent = 0;
    // The body runs once even for an empty request, where a result of 0 is success. With 10 bytes
    // of which 6 are taken, the second round sends 4 from offset 6.
    do
    {
        const long result = mSockets.send(socket, request + sent, length - sent);
        if (result < 0 || (result == 0 && sent < length))
        {
            mSockets.close(socket);
            mSockets.cleanup();
            return LinkStep::Send;
        }
        sent += static_cast<std::size_t>(result);
    } while (sent < length);

    // Marks the end of the request for the companion while the receiving direction stays open for
    // its answer.
    if (mSockets.shutdownSend(socket) != 0)
    {
        mSockets.close(socket);
        mSockets.cleanup();
        return LinkStep::HalfClose;
    }

    // Each receive waits at most for what is left of the deadline; the time-out set is only
    // changed once less is left than it allows.
    bool receiveFailed = false;
    // 0 means that no time-out has been set yet.
    std::uint32_t receiveLimit = 0;
    char piece[kReceiveSize];
    for (;;)
    {
        if (deadline.bounded())
        {
            const std::uint32_t left = deadline.left();
            if (left == 0)
            {
                receiveFailed = true;
                break;
            }
            // With 5000 ms left the first round sets 5000; if 3800 remain next time, the limit is
            // lowered to that.
            if (receiveLimit == 0 || left < receiveLimit)
            {
                receiveLimit = left;
                mSockets.setReceiveTimeout(socket, receiveLimit);
            }
        }
        const long received = mSockets.receive(socket, piece, sizeof piece);
        if (received == 0)
            break;
        // A count above the buffer's size would make Append read past piece.
        if (received < 0 || static_cast<std::size_t>(received) > sizeof piece)
        {
            receiveFailed = true;
            break;
        }
        answer.Append(piece, static_cast<std::size_t>(received));
    }

    mSockets.close(socket);
    mSockets.cleanup();
    // A close without any bytes is still recorded as closed by the peer, although the step
    // returned is Receive.
    answer.SetClosedByPeer(!receiveFailed);
    return receiveFailed || answer.Received() == 0 ? LinkStep::Receive : LinkStep::Done;
}

} // namespace calvento
