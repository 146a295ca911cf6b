/*
 * Tests the listening side and the client side of the platform's sockets against each other over
 * loopback. Client resolves and connects through SocketApi, while Listener accepts the same
 * connection and hands it out as a Connection. Most exchanges run on one thread, which works
 * because the system completes a connection to a listening port before accept is called. Threads
 * appear where a blocked call has to be ended from outside.
 */
#include "platform/net/Listener.h"
#include "platform/net/SocketApi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace calvento::net
{
namespace
{

using namespace std::chrono_literals;

// A client connection made through the platform's SocketApi.
class Client
{
public:
    // Tries the resolved addresses in turn and keeps the first that connects. Failure is not
    // reported here: the socket stays invalid, and tests must ask connected(). The early return
    // comes before the list is touched, since a failed resolve leaves none to read or release.
    Client(const char* host, std::uint16_t port) : mApi(PlatformSocketApi())
    {
        mStarted = mApi.startup(0x0202) == 0;
        AddressList* list = nullptr;
        const std::string service = std::to_string(port);
        if (!mStarted || mApi.resolve(host, service.c_str(), ResolveHints{}, &list) != 0)
            return;
        for (const Address& address : list->addresses)
        {
            mSocket = mApi.openSocket(address.family, address.socketType, address.protocol);
            if (mSocket != kInvalidSocket && mApi.connect(mSocket, address) == 0)
                break;
            if (mSocket != kInvalidSocket)
                mApi.close(mSocket);
            // Marks the closed socket as gone, so that the destructor does not close it again and
            // connected() is false if no address worked.
            mSocket = kInvalidSocket;
        }
        mApi.releaseAddresses(list);
    }
    ~Client()
    {
        if (mSocket != kInvalidSocket)
            mApi.close(mSocket);
        // Balances a successful startup, after the socket has been closed.
        if (mStarted)
            mApi.cleanup();
    }

    bool connected() const { return mSocket != kInvalidSocket; }
    SocketApi& api() { return mApi; }
    SocketHandle socket() const { return mSocket; }

private:
    SocketApi& mApi;
    bool mStarted = false;
    SocketHandle mSocket = kInvalidSocket;
};

// Both directions of one accepted connection, each ended by its half-close.
void ExpectTalks(Listener& listener, Client& client)
{
    ASSERT_TRUE(client.connected());
    Connection connection = listener.accept();
    ASSERT_TRUE(connection.isOpen());

    ASSERT_EQ(client.api().send(client.socket(), "ping", 4), 4);
    // The half-close is what ends the read loop below. Without it the listener's side would wait
    // for more bytes while this same thread has nothing left to send.
    ASSERT_EQ(client.api().shutdownSend(client.socket()), 0);
    std::string request;
    char piece[16];
    for (long n; (n = connection.read(piece, sizeof piece)) > 0;)
        request.append(piece, static_cast<std::size_t>(n));
    EXPECT_EQ(request, "ping");

    ASSERT_TRUE(connection.writeAll("pong", 4));
    ASSERT_TRUE(connection.shutdownSend());
    std::string answer;
    for (long n; (n = client.api().receive(client.socket(), piece, sizeof piece)) > 0;)
        answer.append(piece, static_cast<std::size_t>(n));
    EXPECT_EQ(answer, "pong");
}

TEST(Listener, ReportsItsEphemeralPortAndHoldsIt)
{
    Listener listener;
    ASSERT_TRUE(listener.open(0));
    EXPECT_NE(listener.port(), 0);
    EXPECT_FALSE(listener.open(0)) << "a listener opens once";

    Listener second;
    // The first listener still holds the port, so a second one cannot open on it.
    EXPECT_FALSE(second.open(listener.port(), false));
}

TEST(Listener, AcceptsOnIPv4AndIPv6Loopback)
{
    Listener listener;
    ASSERT_TRUE(listener.open(0));
    {
        Client client("127.0.0.1", listener.port());
        ExpectTalks(listener, client);
    }
    if (!listener.listensOnIPv6())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    Client client("::1", listener.port());
    ExpectTalks(listener, client);
}

TEST(Listener, StopEndsAWaitingAcceptFromAnotherThread)
{
    Listener listener;
    ASSERT_TRUE(listener.open(0));
    // Starts as true so that the thread has to clear it. It is read after join(), which makes the
    // thread's write visible.
    bool accepted = true;
    std::thread waiter([&] { accepted = listener.accept().isOpen(); });
    // Gives the thread time to block in accept. Should it arrive later, the result is the same,
    // because accept after stop also returns a closed connection.
    std::this_thread::sleep_for(100ms);
    listener.stop();
    waiter.join();
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(listener.accept().isOpen());
}

// The client waits in its receive while the connection is reset.
TEST(Listener, ResetConnectionFailsTheClientsReceive)
{
    Listener listener;
    ASSERT_TRUE(listener.open(0, false));
    Client client("127.0.0.1", listener.port());
    ASSERT_TRUE(client.connected());
    Connection connection = listener.accept();
    ASSERT_TRUE(connection.isOpen());
    std::thread resetter(
        [&]
        {
            std::this_thread::sleep_for(100ms);
            connection.reset();
        });
    char piece[16];
    // A negative result tells the reset from an orderly close, which would give 0. The check is
    // non-fatal so that join() is reached: destroying a thread that is still joinable ends the
    // program.
    EXPECT_LT(client.api().receive(client.socket(), piece, sizeof piece), 0);
    resetter.join();
    EXPECT_FALSE(connection.isOpen());
}

TEST(SocketApi, ReceiveTimeoutFailsASilentReceive)
{
    Listener listener;
    ASSERT_TRUE(listener.open(0, false));
    Client client("127.0.0.1", listener.port());
    ASSERT_TRUE(client.connected());
    // Held open but silent, so that the receive fails by its timeout instead of returning 0 for a
    // closed connection.
    Connection connection = listener.accept();
    ASSERT_EQ(client.api().setReceiveTimeout(client.socket(), 100), 0);
    char piece[16];
    EXPECT_LT(client.api().receive(client.socket(), piece, sizeof piece), 0);
    // The connection itself is still usable.
    ASSERT_TRUE(connection.writeAll("x", 1));
    EXPECT_EQ(client.api().receive(client.socket(), piece, sizeof piece), 1);
}

// Resolution stays on the machine: an unknown service name fails without a host lookup.
TEST(SocketApi, UnknownServiceFailsToResolve)
{
    SocketApi& api = PlatformSocketApi();
    ASSERT_EQ(api.startup(0x0202), 0);
    AddressList* list = nullptr;
    // Non-fatal, so that the cleanup matching the startup above runs even if the check fails.
    EXPECT_NE(api.resolve("localhost", "no-such-calvento-service", ResolveHints{}, &list), 0);
    EXPECT_EQ(list, nullptr);
    api.cleanup();
}

} // namespace
} // namespace calvento::net
