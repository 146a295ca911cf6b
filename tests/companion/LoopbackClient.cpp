/*
 * Opens client connections for the tests, either for one full request and reply or to be held
 * open. Both ways go through connectTo, which passes on one start of the socket library with each
 * valid socket, so the holder must close the socket and then call cleanup once. exchangeWith does
 * so before it returns, IdleConnection in its destructor.
 */
#include "tests/companion/LoopbackClient.h"

#include "platform/net/SocketApi.h"

namespace calvento::test
{

namespace
{

// A socket connected to `host`:`port`, or kInvalidSocket. The socket library has been
// started once for it when it is valid.
net::SocketHandle connectTo(net::SocketApi& api, const std::string& host, std::uint16_t port)
{
    if (api.startup(0x0202) != 0)
        return net::kInvalidSocket;
    net::AddressList* list = nullptr;
    if (api.resolve(host.c_str(), std::to_string(port).c_str(), net::ResolveHints(), &list) != 0)
    {
        api.cleanup();
        return net::kInvalidSocket;
    }
    net::SocketHandle socket = net::kInvalidSocket;
    // A socket that fails to connect is closed and reset, so running out of addresses leaves
    // kInvalidSocket and not a closed handle.
    for (const net::Address& address : list->addresses)
    {
        socket = api.openSocket(address.family, address.socketType, address.protocol);
        if (socket == net::kInvalidSocket)
            continue;
        if (api.connect(socket, address) == 0)
            break;
        api.close(socket);
        socket = net::kInvalidSocket;
    }
    api.releaseAddresses(list);
    if (socket == net::kInvalidSocket)
        api.cleanup();
    return socket;
}

} // namespace

IdleConnection::IdleConnection(const std::string& host, std::uint16_t port)
    : mSocket(connectTo(net::PlatformSocketApi(), host, port))
{
}

IdleConnection::~IdleConnection()
{
    if (connected())
    {
        net::PlatformSocketApi().close(mSocket);
        net::PlatformSocketApi().cleanup();
    }
}

bool IdleConnection::connected() const
{
    return mSocket != net::kInvalidSocket;
}

bool IdleConnection::send(const std::string& bytes)
{
    // One call without a retry: a partial send returns false although some bytes have gone out.
    return connected() && net::PlatformSocketApi().send(mSocket, bytes.data(), bytes.size()) ==
                              static_cast<long>(bytes.size());
}

LoopbackReply exchangeWith(const std::string& host, std::uint16_t port, const std::string& request,
                           std::uint32_t receiveTimeoutMs, bool halfClose)
{
    LoopbackReply reply;
    net::SocketApi& api = net::PlatformSocketApi();
    const net::SocketHandle socket = connectTo(api, host, port);
    if (socket == net::kInvalidSocket)
        return reply;
    reply.connected = true;

    std::size_t sent = 0;
    // A send may take part of the bytes, so the next one resumes after them. An error ends the
    // loop, and the reply is still read.
    while (sent < request.size())
    {
        const long put = api.send(socket, request.data() + sent, request.size() - sent);
        if (put <= 0)
            break;
        sent += static_cast<std::size_t>(put);
    }
    if (halfClose)
        api.shutdownSend(socket);
    api.setReceiveTimeout(socket, receiveTimeoutMs);
    char buffer[1024];
    for (;;)
    {
        const long got = api.receive(socket, buffer, sizeof buffer);
        // Zero is the server's close; a negative result, such as a timeout, leaves `closed` false
        // and keeps the bytes received so far.
        if (got <= 0)
        {
            reply.closed = got == 0;
            break;
        }
        reply.bytes.append(buffer, static_cast<std::size_t>(got));
        ++reply.pieces;
    }
    api.close(socket);
    api.cleanup();
    return reply;
}

} // namespace calvento::test
