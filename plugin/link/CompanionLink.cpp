#include "plugin/link/CompanionLink.h"

#include "platform/net/SocketApi.h"

#include <algorithm>
#include <cstring>

namespace calvento
{
namespace
{

constexpr std::chrono::milliseconds::rep kLongestWait = 0x7fffffff;

} // namespace

CompanionLink::CompanionLink() : CompanionLink(kHost, kService, net::PlatformSocketApi()) {}

CompanionLink::CompanionLink(const char* host, const char* service, net::SocketApi& sockets)
    : mHost(host), mService(service), mSockets(sockets)
{
}

LinkStep CompanionLink::Exchange(const char* request, bool stopOnSocketFailure,
                                 std::chrono::milliseconds answerWait, LinkAnswer& answer) const
{
    answer.Clear();
    if (request == nullptr)
        request = "";

    if (mSockets.startup(kSocketLibraryVersion) != 0)
        return LinkStep::Startup;

    net::AddressList* addresses = nullptr;
    if (mSockets.resolve(mHost.c_str(), mService.c_str(), net::ResolveHints{}, &addresses) != 0)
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
            if (mSockets.connect(socket, address) == 0)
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

    if (mSockets.shutdownSend(socket) != 0)
    {
        mSockets.close(socket);
        mSockets.cleanup();
        return LinkStep::HalfClose;
    }

    // Without the bound the exchange still works; it only waits as long as the peer does.
    if (answerWait > kUnboundedWait)
    {
        const auto limit =
            std::min<std::chrono::milliseconds::rep>(answerWait.count(), kLongestWait);
        mSockets.setReceiveTimeout(socket, static_cast<std::uint32_t>(limit));
    }

    bool receiveFailed = false;
    char piece[kReceiveSize];
    for (;;)
    {
        const long received = mSockets.receive(socket, piece, sizeof piece);
        if (received == 0)
            break;
        if (received < 0 || static_cast<std::size_t>(received) > sizeof piece)
        {
            receiveFailed = true;
            break;
        }
        answer.Append(piece, static_cast<std::size_t>(received));
    }

    mSockets.close(socket);
    mSockets.cleanup();
    answer.SetClosedByPeer(!receiveFailed);
    return receiveFailed || answer.Received() == 0 ? LinkStep::Receive : LinkStep::Done;
}

} // namespace calvento
