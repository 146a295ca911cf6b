#include "FaultySocketApi.h"

namespace calvento::test
{
namespace
{

constexpr int kInjectedFailure = -1;

} // namespace

int FaultySocketApi::startup(std::uint16_t version)
{
    if (failStartup)
        return kInjectedFailure;
    const int result = real_.startup(version);
    if (result == 0)
        ++startups;
    return result;
}

void FaultySocketApi::cleanup()
{
    ++cleanups;
    real_.cleanup();
}

int FaultySocketApi::resolve(const char* host, const char* service, const net::ResolveHints& hints,
                             net::AddressList** list)
{
    *list = nullptr;
    if (failResolve)
        return kInjectedFailure;
    if (!overrideHosts)
    {
        const int result = real_.resolve(host, service, hints, list);
        if (result == 0)
            ++resolves;
        return result;
    }

    // A list of our own: the addresses copied out of one real resolution per host.
    auto* made = new net::AddressList;
    for (const std::string& numericHost : hosts)
    {
        net::AddressList* one = nullptr;
        if (real_.resolve(numericHost.c_str(), service, hints, &one) != 0)
            continue;
        made->addresses.insert(made->addresses.end(), one->addresses.begin(), one->addresses.end());
        real_.releaseAddresses(one);
    }
    ++resolves;
    *list = made;
    return 0;
}

void FaultySocketApi::releaseAddresses(net::AddressList* list)
{
    ++releases;
    if (overrideHosts)
        delete list;
    else
        real_.releaseAddresses(list);
}

net::SocketHandle FaultySocketApi::openSocket(int family, int socketType, int protocol)
{
    if (failSocketCalls.count(socketCalls_++) != 0)
        return net::kInvalidSocket;
    const net::SocketHandle socket = real_.openSocket(family, socketType, protocol);
    if (socket != net::kInvalidSocket)
        ++socketsOpened;
    return socket;
}

int FaultySocketApi::connect(net::SocketHandle socket, const net::Address& address)
{
    ++connects;
    return real_.connect(socket, address);
}

long FaultySocketApi::send(net::SocketHandle socket, const char* data, std::size_t length)
{
    ++sends;
    return failSend ? -1 : real_.send(socket, data, length);
}

int FaultySocketApi::shutdownSend(net::SocketHandle socket)
{
    return failHalfClose ? kInjectedFailure : real_.shutdownSend(socket);
}

long FaultySocketApi::receive(net::SocketHandle socket, char* buffer, std::size_t capacity)
{
    return real_.receive(socket, buffer, capacity);
}

int FaultySocketApi::setReceiveTimeout(net::SocketHandle socket, std::uint32_t milliseconds)
{
    ++receiveTimeouts;
    lastReceiveTimeout = milliseconds;
    return real_.setReceiveTimeout(socket, milliseconds);
}

void FaultySocketApi::close(net::SocketHandle socket)
{
    ++socketsClosed;
    real_.close(socket);
}

} // namespace calvento::test
