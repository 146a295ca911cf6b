/*
 * Runs CompanionLink::Exchange over real loopback sockets and checks the step it ends at, the
 * bytes it collects and the platform calls it makes. Most tests start a TestPeer from a script of
 * pieces, pause and ending, then point a link at the peer's port. Where calls matter, a
 * FaultySocketApi is handed to the link; it records them in order, counts acquisitions and
 * releases, and can make a chosen one fail. ExpectAllReleased compares those counts after the
 * exchange, so a leak shows up even when the returned step is right. Faults and host overrides
 * have to be set before Exchange is called.
 */
#include "platform/net/Listener.h"
#include "plugin/link/CompanionLink.h"
#include "tests/support/FaultySocketApi.h"
#include "tests/support/ListenWithoutQueue.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace calvento
{
namespace
{

using namespace std::chrono_literals;
using test::FaultySocketApi;
using test::PeerScript;
using test::TestPeer;

// The newline at the end belongs to the request; the tests compare the whole text with what the
// peer received.
const char kRequest[] = "{request:\"parameters\"}\n";

// Leaves the ending at the script's default, with which an exchange can finish as Done. A test
// that needs a reset or a held connection changes the ending on the returned script.
PeerScript Answering(std::vector<std::string> pieces,
                     std::chrono::milliseconds pause = std::chrono::milliseconds{0})
{
    PeerScript script;
    script.pieces = std::move(pieces);
    script.pause = pause;
    return script;
}

// A loopback port on which nothing listens.
std::string UnusedService()
{
    // Port 0 lets the system choose a free port. The number is read while the listener still
    // exists, and the listener goes away on return.
    net::Listener listener;
    EXPECT_TRUE(listener.open(0, false));
    return std::to_string(listener.port());
}

// A successful open is not enough here: the listener must also report that it listens on IPv6.
// Tests that need IPv6 skip themselves when this is false.
bool MachineHasIPv6Loopback()
{
    net::Listener listener;
    return listener.open(0, true) && listener.listensOnIPv6();
}

// Every acquisition of one exchange was released, each exactly once.
void ExpectAllReleased(const FaultySocketApi& sockets)
{
    // Only successful startups are counted. In the Startup fault case the call is made but no
    // cleanup follows, and the equality below still has to hold, as 0 and 0.
    EXPECT_LE(sockets.startups, 1);
    EXPECT_EQ(sockets.cleanups, sockets.startups);
    EXPECT_LE(sockets.resolves, 1);
    EXPECT_EQ(sockets.releases, sockets.resolves);
    // One exchange may open a socket for each address it tries, so the check is on how many are
    // still open and not on how many were made.
    EXPECT_EQ(sockets.openSockets(), 0);
}

// A listener on 127.0.0.1 that never accepts, with the smallest queue, filled by connections
// of its own: a further connect is not answered until one of them goes.
class FullListener
{
public:
    // Connects up to 64 clients one after another and keeps them open. The first connect that does
    // not succeed within 200 ms is taken as the sign that the queue is full. If that never
    // happens, filled() stays false and why() holds the reason, which the test uses to skip
    // itself.
    FullListener()
    {
        // The early returns below still complete the constructor, so the destructor runs and does
        // the cleanup in those cases too.
        net::SocketApi& api = net::PlatformSocketApi();
        api.startup(CompanionLink::kSocketLibraryVersion);
        mListening = test::ListenWithoutQueue(mPort);
        if (mListening == net::kInvalidSocket)
        {
            mWhy = "cannot listen on 127.0.0.1";
            return;
        }
        net::AddressList* list = nullptr;
        if (api.resolve("127.0.0.1", std::to_string(mPort).c_str(), net::ResolveHints{}, &list) !=
                0 ||
            list->addresses.empty())
        {
            mWhy = "cannot resolve 127.0.0.1";
            api.releaseAddresses(list);
            return;
        }
        // Copied out before the list is released, since front() only refers to an element inside
        // it.
        const net::Address address = list->addresses.front();
        api.releaseAddresses(list);
        for (int attempt = 0; attempt < 64 && !mFilled; ++attempt)
        {
            const net::SocketHandle client =
                api.openSocket(address.family, address.socketType, address.protocol);
            if (client == net::kInvalidSocket)
                break;
            if (api.connectWithin(client, address, 200) == 0)
            {
                // Kept open on purpose: closing it would give its place in the queue back.
                mClients.push_back(client);
            }
            else
            {
                // Only the client that got no connection is closed; the ones before it go on
                // filling the queue.
                api.close(client);
                mFilled = true;
            }
        }
        if (!mFilled)
            mWhy = "this system queues every connection to a listener that never accepts";
    }
    // Closes the sockets first and cleans up the library last, because close still needs the
    // library.
    ~FullListener()
    {
        net::SocketApi& api = net::PlatformSocketApi();
        for (net::SocketHandle client : mClients)
            api.close(client);
        if (mListening != net::kInvalidSocket)
            api.close(mListening);
        api.cleanup();
    }

    // To be asked before port() is used, since only a full queue makes a further connect hang.
    // Each way of ending up false also sets why().
    bool filled() const { return mFilled; }
    const std::string& why() const { return mWhy; }
    std::uint16_t port() const { return mPort; }

private:
    // Stays invalid when listening failed, which tells the destructor that there is nothing to
    // close.
    net::SocketHandle mListening = net::kInvalidSocket;
    std::uint16_t mPort = 0;
    // Connected sockets owned by this object, whose only use is to occupy the queue until the
    // destructor closes them.
    std::vector<net::SocketHandle> mClients;
    bool mFilled = false;
    std::string mWhy;
};

TEST(CompanionLinkExchange, NobodyListeningEndsWithConnect)
{
    const std::string service = UnusedService();
    FaultySocketApi sockets;
    CompanionLink link({"localhost", service.c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Connect);
    EXPECT_EQ(answer.Received(), 0u);
    EXPECT_STREQ(answer.Text(), "");
    // At least one and not exactly one: "localhost" may resolve to an IPv6 and an IPv4 address,
    // and each of them is tried and refused.
    EXPECT_GE(sockets.connects, 1);
    EXPECT_EQ(sockets.sends, 0);
    ExpectAllReleased(sockets);
    EXPECT_EQ(sockets.startups, 1);
}

// A connection that ends before the first byte is a failed receive and not an empty answer.
// Together with the one-byte test this fixes the border: 0 bytes give Receive, 1 byte gives Done.
TEST(CompanionLinkExchange, PeerClosingAtOnceEndsWithReceive)
{
    PeerScript script;
    script.closeAtOnce = true;
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, false, CompanionLink::kUnboundedWait, answer),
              LinkStep::Receive);
    EXPECT_EQ(answer.Received(), 0u);
    ExpectAllReleased(sockets);
    // The peer runs alongside the test and may not have recorded the request yet when Exchange
    // returns, so the list is read only after this wait.
    ASSERT_TRUE(peer.waitForRequests(1, 5s));
    EXPECT_EQ(peer.requests()[0], kRequest);
}

TEST(CompanionLinkExchange, AnswerPiecesAreJoinedInArrivalOrder)
{
    // Each cut falls between two JSON members and the pieces come 30 ms apart, so the exchange has
    // to go on receiving until the peer closes.
    TestPeer peer(Answering({"{\"version\":\"2.1\",", "\"tools\":[\"A\",\"B\"],",
                             "\"presets\":[[\"a1\"],[\"b1\"]],", "\"rangeMax\":20000}"},
                            30ms));
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    const std::string expected = "{\"version\":\"2.1\",\"tools\":[\"A\",\"B\"],"
                                 "\"presets\":[[\"a1\"],[\"b1\"]],\"rangeMax\":20000}";
    EXPECT_EQ(std::string(answer.Text()), expected);
    EXPECT_EQ(answer.Received(), expected.size());
    EXPECT_FALSE(answer.Truncated());
    // The order matters: the address list is released as soon as a connect succeeds, before the
    // send, and the socket is closed before the library is cleaned up. One timeout entry and one
    // receive entry stand for the whole answer, although it comes in four pieces.
    const std::vector<std::string> calls = {"startup", "resolve", "socket",   "connect",
                                            "release", "send",    "shutdown", "timeout",
                                            "receive", "close",   "cleanup"};
    EXPECT_EQ(sockets.calls, calls);
    ExpectAllReleased(sockets);
    // The request crossed the socket byte for byte, ended by the half-close.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], kRequest);
}

TEST(CompanionLinkExchange, OneByteAnswerIsDone)
{
    TestPeer peer(Answering({"k"}));
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    LinkAnswer answer;

    EXPECT_EQ(
        link.Exchange("{request:\"process\"}\n", false, CompanionLink::kUnboundedWait, answer),
        LinkStep::Done);
    EXPECT_EQ(answer.Received(), 1u);
    EXPECT_STREQ(answer.Text(), "k");
}

TEST(CompanionLinkExchange, ResetAfterSomeBytesEndsWithReceive)
{
    PeerScript script = Answering({"partial"}, 100ms);
    script.ending = PeerScript::Ending::Reset;
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, false, CompanionLink::kUnboundedWait, answer),
              LinkStep::Receive);
    // What came before the reset stays in the answer. A caller therefore has to go by the returned
    // step, because text being present does not mean that the exchange succeeded.
    EXPECT_EQ(answer.Received(), 7u);
    EXPECT_STREQ(answer.Text(), "partial");
    ExpectAllReleased(sockets);
}

// The companion listens on IPv4 only and the resolver offers IPv6 first: the IPv6 connect
// is refused, its socket closed, and the IPv4 address connects.
TEST(CompanionLinkExchange, FallsBackFromIPv6ToIPv4)
{
    if (!MachineHasIPv6Loopback())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    TestPeer peer(Answering({"ok"}), 0, /*ipv4Only=*/true);
    ASSERT_TRUE(peer.listening());
    // If the peer also listened on IPv6, the first connect would succeed and the fallback would
    // not be exercised.
    ASSERT_FALSE(peer.listensOnIPv6());
    FaultySocketApi sockets;
    sockets.overrideHosts = true;
    // Fixes the order of the addresses, which the machine's own resolver is free to choose
    // differently.
    sockets.hosts = {"::1", "127.0.0.1"};
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    EXPECT_STREQ(answer.Text(), "ok");
    // The first socket is closed before the second is opened. The address list is released only
    // after the second connect, because the next address is still taken from it until then.
    const std::vector<std::string> expected = {
        "startup", "resolve", "socket",   "connect", "close",   "socket", "connect",
        "release", "send",    "shutdown", "timeout", "receive", "close",  "cleanup"};
    EXPECT_EQ(sockets.calls, expected);
    ExpectAllReleased(sockets);
}

// The same through the machine's own resolver, where "localhost" has both families.
TEST(CompanionLinkExchange, FallsBackWhenLocalhostResolvesToBothFamilies)
{
    net::SocketApi& real = net::PlatformSocketApi();
    // This startup serves the direct resolve below and is undone before the exchange starts the
    // library for itself.
    ASSERT_EQ(real.startup(CompanionLink::kSocketLibraryVersion), 0);
    net::AddressList* list = nullptr;
    // A set counts two addresses of the same family once, so a size of 2 means that both families
    // are there.
    std::set<int> families;
    if (real.resolve("localhost", "1", net::ResolveHints{}, &list) == 0)
    {
        for (const net::Address& address : list->addresses)
            families.insert(address.family);
        real.releaseAddresses(list);
    }
    real.cleanup();
    // Both conditions are needed: a name may resolve to an IPv6 address on a machine where the
    // IPv6 loopback cannot be used.
    if (families.size() < 2 || !MachineHasIPv6Loopback())
        GTEST_SKIP() << "\"localhost\" does not resolve to both IPv4 and IPv6 here";

    TestPeer peer(Answering({"ok"}), 0, /*ipv4Only=*/true);
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    LinkAnswer answer;
    // The resolver decides which family comes first, so only the result is checked here and no
    // list of calls.
    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    EXPECT_STREQ(answer.Text(), "ok");
}

// One row of the fault table: the failure to set up, the step that must be returned and the calls
// that must have been made.
struct FaultCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*inject)(FaultySocketApi&);
    LinkStep expected;
    // The complete record in order, including the failing call itself.
    std::vector<std::string> calls;
};

class CompanionLinkFaults : public ::testing::TestWithParam<FaultCase>
{
};

// Each failing platform call ends the exchange at its own step, and releases what was
// acquired before it, each exactly once and the socket before the library.
TEST_P(CompanionLinkFaults, EndAtTheirStepAndReleaseEverything)
{
    // The peer is ready to answer "ok", so an exchange that carried on after the fault would show
    // up as received bytes.
    TestPeer peer(Answering({"ok"}));
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    GetParam().inject(sockets);
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              GetParam().expected);
    EXPECT_EQ(answer.Received(), 0u);
    EXPECT_STREQ(answer.Text(), "");
    EXPECT_EQ(sockets.calls, GetParam().calls);
    ExpectAllReleased(sockets);
}

// What has to be released depends on how far the exchange got. A failed resolve leaves no list to
// release, a failed socket call leaves the list but no socket, and from Send onwards the list is
// already gone and only the socket and the library remain. The entries in failSocketCalls count
// from 0, so {0} makes just the first socket call fail.
INSTANTIATE_TEST_SUITE_P(
    EachStep, CompanionLinkFaults,
    ::testing::Values(FaultCase{"Startup",
                                [](FaultySocketApi& s) { s.failStartup = true; },
                                LinkStep::Startup,
                                {"startup"}},
                      FaultCase{"Resolve",
                                [](FaultySocketApi& s) { s.failResolve = true; },
                                LinkStep::Resolve,
                                {"startup", "resolve", "cleanup"}},
                      FaultCase{"Socket",
                                [](FaultySocketApi& s) { s.failSocketCalls = {0}; },
                                LinkStep::Socket,
                                {"startup", "resolve", "socket", "release", "cleanup"}},
                      FaultCase{"EmptyList",
                                [](FaultySocketApi& s)
                                {
                                    // Here the resolve succeeds but yields no address. No socket
                                    // is made and the exchange ends with Connect, yet the empty
                                    // list still has to be released.
                                    s.overrideHosts = true;
                                    s.hosts = {};
                                },
                                LinkStep::Connect,
                                {"startup", "resolve", "release", "cleanup"}},
                      FaultCase{"Send",
                                [](FaultySocketApi& s) { s.failSend = true; },
                                LinkStep::Send,
                                {"startup", "resolve", "socket", "connect", "release", "send",
                                 "close", "cleanup"}},
                      FaultCase{"HalfClose",
                                [](FaultySocketApi& s) { s.failHalfClose = true; },
                                LinkStep::HalfClose,
                                {"startup", "resolve", "socket", "connect", "release", "send",
                                 "shutdown", "close", "cleanup"}}),
    [](const ::testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

// A socket that cannot be made for the first address: the process request goes on to the
// second address, the parameters query stops.
TEST(CompanionLinkExchange, SocketFailureStopsOnlyWhenAsked)
{
    TestPeer peer(Answering({"ok"}));
    ASSERT_TRUE(peer.listening());
    for (const bool stop : {false, true})
    {
        // New for each round, so that the counters and the position of the failing socket call
        // start from 0 again.
        FaultySocketApi sockets;
        sockets.overrideHosts = true;
        // The same address twice: the first fails for want of a socket, and the second can still
        // reach the peer.
        sockets.hosts = {"127.0.0.1", "127.0.0.1"};
        sockets.failSocketCalls = {0};
        CompanionLink link({"localhost", peer.service().c_str()}, sockets);
        LinkAnswer answer;

        // The second argument decides. With false the exchange moves on to the second address and
        // makes 1 connect; with true it ends at the first failed socket, before any connect.
        EXPECT_EQ(link.Exchange(kRequest, stop, CompanionLink::kUnboundedWait, answer),
                  stop ? LinkStep::Socket : LinkStep::Done);
        EXPECT_EQ(sockets.connects, stop ? 0 : 1);
        ExpectAllReleased(sockets);
    }
}

TEST(CompanionLinkExchange, BoundedWaitEndsWithReceive)
{
    PeerScript script = Answering({"abc"});
    // The peer sends its three bytes and then keeps the connection open, so no end of stream comes
    // and only the 200 ms can end the exchange.
    script.ending = PeerScript::Ending::Hold;
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, 200ms, answer), LinkStep::Receive);
    EXPECT_EQ(answer.Received(), 3u);
    EXPECT_GE(sockets.receiveTimeouts, 1);
    // Each wait gets what is left of the 200 ms, so no limit may exceed 200. It may not be 0
    // either, since common socket interfaces take a receive timeout of 0 as waiting without end.
    EXPECT_GE(sockets.lastReceiveTimeout, 1u);
    EXPECT_LE(sockets.lastReceiveTimeout, 200u);
    EXPECT_GE(sockets.lastConnectLimit, 1u);
    EXPECT_LE(sockets.lastConnectLimit, 200u);
    ExpectAllReleased(sockets);
}

// The bound is a deadline on the whole exchange: a peer that keeps sending, slowly or fast,
// without ever closing, holds it no longer than one that stays silent.
TEST(CompanionLinkExchange, APeerThatNeverClosesIsCutOffAtTheDeadline)
{
    struct Case
    {
        const char* name;
        std::string piece;
        int pieces;
        std::chrono::milliseconds pause;
    };
    // The first stream would take about 400 x 50 ms = 20 s and the second at least 100 s, against
    // a deadline of 300 ms. A timeout that began anew at each receive would not expire in either
    // case, because the next piece always comes sooner.
    const Case cases[] = {
        {"one byte every 50 ms", "x", 400, 50ms},
        {"a kilobyte every millisecond", std::string(1000, 's'), 100000, 1ms},
    };
    for (const Case& c : cases)
    {
        PeerScript script;
        script.pieces.assign(static_cast<std::size_t>(c.pieces), c.piece);
        script.pause = c.pause;
        script.ending = PeerScript::Ending::Hold;
        TestPeer peer(script);
        ASSERT_TRUE(peer.listening());
        FaultySocketApi sockets;
        CompanionLink link({"localhost", peer.service().c_str()}, sockets);
        LinkAnswer answer;

        EXPECT_EQ(link.Exchange(kRequest, true, 300ms, answer), LinkStep::Receive) << c.name;
        EXPECT_GE(answer.Received(), 1u) << c.name;
        // The whole streams would be 400 bytes and 100,000,000 bytes; receiving less shows that
        // the exchange was cut off on the way.
        EXPECT_LT(answer.Received(), c.piece.size() * static_cast<std::size_t>(c.pieces))
            << c.name << ": the exchange waited for the whole stream";
        ExpectAllReleased(sockets);
        peer.stop();
    }
}

// A companion whose queue of connections is full lets a connect wait (the system retries for
// minutes): the deadline ends it, and the exchange with Connect.
TEST(CompanionLinkExchange, AConnectThatHangsEndsWithConnectAtTheDeadline)
{
    FullListener full;
    if (!full.filled())
        GTEST_SKIP() << full.why();
    FaultySocketApi sockets;
    sockets.overrideHosts = true;
    sockets.hosts = {"127.0.0.1"};
    CompanionLink link({"localhost", std::to_string(full.port()).c_str()}, sockets);
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, 300ms, answer), LinkStep::Connect);
    EXPECT_EQ(sockets.sends, 0);
    ExpectAllReleased(sockets);
}

TEST(CompanionLinkExchange, QueryWaitIsBoundedAndProcessWaitIsNot)
{
    // Holds the query's wait between 1 and 10 seconds, whatever its exact value is.
    EXPECT_GE(CompanionLink::kQueryAnswerWait, 1s);
    EXPECT_LE(CompanionLink::kQueryAnswerWait, 10s);

    TestPeer peer(Answering({"done"}));
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    LinkAnswer answer;
    EXPECT_EQ(link.Exchange(kRequest, false, CompanionLink::kUnboundedWait, answer),
              LinkStep::Done);
    // With the unbounded wait no receive timeout is set at all, so the link waits for as long as
    // the peer keeps the connection open.
    EXPECT_EQ(sockets.receiveTimeouts, 0);
}

// The parameters answer of 20 tools with 100 presets of 99 characters each.
std::string LargestParametersAnswer()
{
    // The result is about 206,000 characters. Nearly all of it is presets: each tool's list has
    // 100 names of 99 characters in quotes, 99 commas and two brackets, which makes 100 x 101 + 99
    // + 2 = 10,201.
    std::string answer = "{\"version\":\"1234567890123456789\",\"tools\":[";
    // Each round writes only the opening quote of its name. The closing one comes from the next
    // round or, for the last name, from the text added after the loop.
    for (int tool = 0; tool < 20; ++tool)
        answer += (tool > 0 ? "\",\"" : "\"") + std::string(99, static_cast<char>('A' + tool));
    answer += "\"],\"presets\":[";
    for (int tool = 0; tool < 20; ++tool)
    {
        answer += tool > 0 ? ",[" : "[";
        for (int preset = 0; preset < 100; ++preset)
            answer += (preset > 0 ? ",\"" : "\"") + std::string(99, 'p') + "\"";
        answer += "]";
    }
    answer += "],\"rangeMax\":96000}";
    return answer;
}

// The last piece may be shorter: 25 characters cut by 10 give pieces of 10, 10 and 5. An empty
// text gives no pieces. pieceSize must be above 0, or the loop would not advance.
std::vector<std::string> InPieces(const std::string& text, std::size_t pieceSize)
{
    std::vector<std::string> pieces;
    for (std::size_t at = 0; at < text.size(); at += pieceSize)
        pieces.push_back(text.substr(at, pieceSize));
    return pieces;
}

TEST(CompanionLinkExchange, LargestParametersAnswerIsKeptWhole)
{
    const std::string expected = LargestParametersAnswer();
    // Makes sure that the generated text really is large before anything is concluded from it.
    ASSERT_GT(expected.size(), 200000u);
    TestPeer peer(Answering(InPieces(expected, 7000)));
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    LinkAnswer answer;

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    EXPECT_FALSE(answer.Truncated());
    EXPECT_EQ(answer.Stored(), expected.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two texts of this length.
    EXPECT_TRUE(std::string(answer.Text()) == expected);
}

TEST(CompanionLinkExchange, OverlongAnswerIsCountedWholeAndStoredUpToCapacity)
{
    std::string sent;
    // The letters repeat every 26 bytes and 10,000 leaves a remainder of 16, so a lost or repeated
    // piece would shift the letters after it and the comparison at the end would notice.
    for (std::size_t i = 0; sent.size() < LinkAnswer::kMaxStored + 5000; ++i)
        sent += static_cast<char>('a' + i % 26);
    TestPeer peer(Answering(InPieces(sent, 10000)));
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    LinkAnswer answer;

    // An answer that is too long still ends with Done. Only Truncated() tells the caller that the
    // stored text is incomplete.
    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    EXPECT_EQ(answer.Received(), sent.size());
    EXPECT_TRUE(answer.Truncated());
    ASSERT_EQ(answer.Stored(), LinkAnswer::kMaxStored);
    EXPECT_EQ(std::strlen(answer.Text()), LinkAnswer::kMaxStored);
    EXPECT_EQ(std::memcmp(answer.Text(), sent.data(), LinkAnswer::kMaxStored), 0);
}

TEST(CompanionLinkExchange, EachExchangeStartsFromAnEmptyAnswer)
{
    TestPeer peer(Answering({"second"}));
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    LinkAnswer answer;
    // Left over from before the exchange. If it were kept, the text would be "firstsecond" and the
    // count 11 instead of 6.
    answer.Append("first", 5);

    EXPECT_EQ(link.Exchange(kRequest, true, CompanionLink::kQueryAnswerWait, answer),
              LinkStep::Done);
    EXPECT_STREQ(answer.Text(), "second");
    EXPECT_EQ(answer.Received(), 6u);
}

} // namespace
} // namespace calvento
