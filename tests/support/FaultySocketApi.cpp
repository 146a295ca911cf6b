/*
 * Forwards socket calls to the real API behind mReal, logging and counting them on the way, so
 * that a test can make chosen calls fail and then check their order and whether what was acquired
 * was released. An injected failure returns before the real call is made. Acquisitions are counted
 * only when they succeed, so that openSockets() and openLists() compare like with like.
 */
#include "tests/support/FaultySocketApi.h"

namespace calvento::test
{
namespace
{

constexpr int kInjectedFailure = -1;

} // namespace

void FaultySocketApi::note(const char* call)
{
    const std::string name = call;
    // Only the last entry is compared: timeout, receive, timeout, receive, close is logged as
    // timeout, receive, close. A time-out set before the first receive therefore keeps its own
    // entry.
    if (!calls.empty() && calls.back() == "receive" && (name == "receive" || name == "timeout"))
        return;
    calls.push_back(name);
}

int FaultySocketApi::startup(std::uint16_t version)
{
    note("startup");
    if (failStartup)
        return kInjectedFailure;
    const int result = mReal.startup(version);
    if (result == 0)
        ++startups;
    return result;
}

void FaultySocketApi::cleanup()
{
    note("cleanup");
    ++cleanups;
    mReal.cleanup();
}

int FaultySocketApi::resolve(const char* host, const char* service, const net::ResolveHints& hints,
                             net::AddressList** list)
{
    note("resolve");
    *list = nullptr;
    if (failResolve)
        return kInjectedFailure;
    if (!overrideHosts)
    {
        const int result = mReal.resolve(host, service, hints, list);
        if (result == 0)
            ++resolves;
        return result;
    }

    // A list of our own: the addresses copied out of one real resolution per host.
    auto* made = new net::AddressList;
    // A host that the real resolver rejects is skipped, so the list may come out shorter than
    // hosts, or empty, and the call still succeeds.
    for (const std::string& numericHost : hosts)
    {
        net::AddressList* one = nullptr;
        if (mReal.resolve(numericHost.c_str(), service, hints, &one) != 0)
            continue;
        made->addresses.insert(made->addresses.end(), one->addresses.begin(), one->addresses.end());
        mReal.releaseAddresses(one);
    }
    ++resolves;
    *list = made;
    return 0;
}

void FaultySocketApi::releaseAddresses(net::AddressList* list)
{
    note("release");
    ++releases;
    // A list made here with new must be deleted here, while a real one goes back to the API that
    // made it. overrideHosts must therefore keep its value between resolve() and the matching
    // release.
    if (overrideHosts)
        delete list;
    else
        mReal.releaseAddresses(list);
}

net::SocketHandle FaultySocketApi::openSocket(int family, int socketType, int protocol)
{
    note("socket");
    // The index advances on failing calls too: with {0} the first call fails and the second, index
    // 1, reaches the real API.
    if (failSocketCalls.count(mSocketCalls++) != 0)
        return net::kInvalidSocket;
    const net::SocketHandle socket = mReal.openSocket(family, socketType, protocol);
    if (socket != net::kInvalidSocket)
        ++socketsOpened;
    return socket;
}

int FaultySocketApi::connect(net::SocketHandle socket, const net::Address& address)
{
    note("connect");
    ++connects;
    lastConnectLimit = 0;
    return mReal.connect(socket, address);
}

int FaultySocketApi::connectWithin(net::SocketHandle socket, const net::Address& address,
                                   std::uint32_t milliseconds)
{
    note("connect");
    ++connects;
    lastConnectLimit = milliseconds;
    return mReal.connectWithin(socket, address, milliseconds);
}

long FaultySocketApi::send(net::SocketHandle socket, const char* data, std::size_t length)
{
    note("send");
    ++sends;
    return failSend ? -1 : mReal.send(socket, data, length);
}

int FaultySocketApi::shutdownSend(net::SocketHandle socket)
{
    note("shutdown");
    return failHalfClose ? kInjectedFailure : mReal.shutdownSend(socket);
}

long FaultySocketApi::receive(net::SocketHandle socket, char* buffer, std::size_t capacity)
{
    note("receive");
    return mReal.receive(socket, buffer, capacity);
}

int FaultySocketApi::setReceiveTimeout(net::SocketHandle socket, std::uint32_t milliseconds)
{
    note("timeout");
    ++receiveTimeouts;
    lastReceiveTimeout = milliseconds;
    return mReal.setReceiveTimeout(socket, milliseconds);
}

void FaultySocketApi::close(net::SocketHandle socket)
{
    note("close");
    ++socketsClosed;
    mReal.close(socket);
}

} // namespace calvento::test
