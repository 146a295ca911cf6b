/*
 * Runs QueryCapabilities against a scripted peer and checks what it leaves in the AppCapabilities
 * record. Each test fills a record with marks, lets the query run over a CompanionLink, and then
 * looks at which fields were filled, cleared or left alone. Success shows in the return value and
 * in queryOk, while a failure also leaves the code of the step that failed. The failure tests
 * share one body, and a table supplies the peer's behaviour, the injected fault and the expected
 * code.
 */
#include "platform/net/Listener.h"
#include "plugin/link/ParametersQuery.h"
#include "tests/support/FaultySocketApi.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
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

// Short enough for a test, long enough for a loaded machine to deliver a waiting answer.
constexpr std::chrono::milliseconds kTestAnswerWait{300};

// A record as the editor leaves it before a query, with marks in the slots that the query
// must not touch when it fails.
std::unique_ptr<AppCapabilities> MarkedRecord()
{
    // The counts and the version are cleared by each query, even one that fails. The names and
    // rangeMax are the marks that have to survive a failure.
    auto record = std::make_unique<AppCapabilities>();
    record->toolCount = 3;
    record->presetCounts[0] = 4;
    std::strcpy(record->version, "old");
    std::strcpy(record->toolNames[0], "kept tool");
    std::strcpy(record->presetNames[0][0], "kept preset");
    record->rangeMax = 12345.0f;
    record->status = kStatusNone;
    return record;
}

TEST(ParametersQuery, RequestIsTheFixedLine)
{
    EXPECT_STREQ(kParametersRequest, "{request:\"parameters\"}\n");
}

TEST(ParametersQuery, AnswerInPiecesFillsTheRecord)
{
    PeerScript script;
    // The cuts fall inside the key "tools" and inside the number 20000. Reading the record before
    // the whole answer is there would miss the tools or give a range of 200.
    script.pieces = {"{\"version\":\"2.1\",\"too", "ls\":[\"A\",\"B\"],\"presets\":[[\"a1\",",
                     "\"a2\"],[\"b1\"]],\"rangeMax\":200", "00}"};
    script.pause = 20ms;
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    auto record = MarkedRecord();

    EXPECT_TRUE(QueryCapabilities(link, 44100.0f, *record));
    EXPECT_TRUE(record->queryOk);
    // A successful query leaves the status at the running code, so success has to be read from
    // queryOk and not from the status.
    EXPECT_EQ(record->status, kStatusQueryRunning);
    EXPECT_STREQ(record->version, "2.1");
    ASSERT_EQ(record->toolCount, 2);
    EXPECT_STREQ(record->toolNames[0], "A");
    EXPECT_STREQ(record->toolNames[1], "B");
    ASSERT_EQ(record->presetCounts[0], 2);
    ASSERT_EQ(record->presetCounts[1], 1);
    EXPECT_STREQ(record->presetNames[0][0], "a1");
    EXPECT_STREQ(record->presetNames[0][1], "a2");
    EXPECT_STREQ(record->presetNames[1][0], "b1");
    // The answer has two tools, so the third slot keeps a count of 0.
    EXPECT_EQ(record->presetCounts[2], 0);
    EXPECT_EQ(record->rangeMax, 20000.0f);
    // The query crossed the socket byte for byte.
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], kParametersRequest);
}

// Whatever arrived is read; an answer without anything known still succeeds.
TEST(ParametersQuery, AnyAnswerSucceeds)
{
    PeerScript script;
    script.pieces = {"busy"};
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    CompanionLink link({"localhost", peer.service().c_str()}, net::PlatformSocketApi());
    auto record = MarkedRecord();

    EXPECT_TRUE(QueryCapabilities(link, 48000.0f, *record));
    EXPECT_TRUE(record->queryOk);
    EXPECT_EQ(record->status, kStatusQueryRunning);
    EXPECT_EQ(record->toolCount, 0);
    EXPECT_STREQ(record->version, "");
    // The answer names no range, so the earlier value stays, while the counts and the version have
    // been cleared.
    EXPECT_EQ(record->rangeMax, 12345.0f);
}

// A loopback port on which nothing listens.
std::string UnusedService()
{
    // Port 0 lets the system choose a free port, and the listener ends with this function, after
    // its number was read.
    net::Listener listener;
    EXPECT_TRUE(listener.open(0, false));
    return std::to_string(listener.port());
}

// One way for the query to fail: how the peer behaves, which platform call is made to fail, and
// the status that must result.
struct FailureCase
{
    const char* name;
    // When false, the peer still runs but the link is pointed at a port without a listener.
    bool listening;
    PeerScript::Ending ending;
    bool closeAtOnce;
    // Empty for the cases in which the failure comes from the peer or the port and not from an
    // injected fault.
    std::function<void(FaultySocketApi&)> inject;
    int status;
};

// GoogleTest finds this function by its name and uses it to show the case by its name in messages.
void PrintTo(const FailureCase& c, std::ostream* out)
{
    *out << c.name;
}

class ParametersQueryFailure : public ::testing::TestWithParam<FailureCase>
{
};

// A failed exchange leaves its step's code, clears queryOk, and keeps everything else of the
// record but the counts and the version cleared at the start.
TEST_P(ParametersQueryFailure, SetsTheStepsCodeAndKeepsTheRest)
{
    const FailureCase& c = GetParam();
    PeerScript script;
    script.closeAtOnce = c.closeAtOnce;
    script.ending = c.ending;
    // The script has no pieces, so no case can receive an answer, whichever step it gets to.
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    const std::string service = c.listening ? peer.service() : UnusedService();
    FaultySocketApi sockets;
    if (c.inject)
        c.inject(sockets);
    CompanionLink link({"localhost", service.c_str()}, sockets);
    auto record = MarkedRecord();

    // The short wait keeps the NeverAnswers case to about 300 ms.
    EXPECT_FALSE(QueryCapabilities(link, 44100.0f, *record, kTestAnswerWait));
    EXPECT_FALSE(record->queryOk);
    EXPECT_EQ(record->status, c.status);
    EXPECT_EQ(record->toolCount, 0);
    EXPECT_EQ(record->presetCounts[0], 0);
    EXPECT_STREQ(record->version, "");
    // The old names are still in their slots although the counts are 0, so a reader of the record
    // must go by the counts.
    EXPECT_STREQ(record->toolNames[0], "kept tool");
    EXPECT_STREQ(record->presetNames[0][0], "kept preset");
    EXPECT_EQ(record->rangeMax, 12345.0f);
    EXPECT_EQ(sockets.openSockets(), 0);
    EXPECT_EQ(sockets.cleanups, sockets.startups);
    peer.stop();
}

// NoSocket fails only the first socket call and still expects the socket code, so the query stops
// there and does not try a further address.
INSTANTIATE_TEST_SUITE_P(
    EachEnding, ParametersQueryFailure,
    ::testing::Values(
        FailureCase{"NotListening", false, PeerScript::Ending::Close, false, nullptr,
                    kStatusQueryConnect},
        FailureCase{"ClosesWithoutAnswer", true, PeerScript::Ending::Close, true, nullptr,
                    kStatusQueryReceive},
        FailureCase{"NeverAnswers", true, PeerScript::Ending::Hold, false, nullptr,
                    kStatusQueryReceive},
        FailureCase{"NoSocket", true, PeerScript::Ending::Close, false,
                    [](FaultySocketApi& s) { s.failSocketCalls = {0}; }, kStatusQuerySocket},
        FailureCase{"NoSocketLibrary", true, PeerScript::Ending::Close, false,
                    [](FaultySocketApi& s) { s.failStartup = true; }, kStatusQueryStartup},
        FailureCase{"NoAddress", true, PeerScript::Ending::Close, false,
                    [](FaultySocketApi& s) { s.failResolve = true; }, kStatusQueryResolve},
        FailureCase{"SendFails", true, PeerScript::Ending::Close, false,
                    [](FaultySocketApi& s) { s.failSend = true; }, kStatusQuerySend},
        FailureCase{"HalfCloseFails", true, PeerScript::Ending::Close, false,
                    [](FaultySocketApi& s) { s.failHalfClose = true; }, kStatusQueryHalfClose}),
    [](const ::testing::TestParamInfo<FailureCase>& param)
    { return std::string(param.param.name); });

// The query waits for a silent companion no longer than its bound, and the bound is the
// link's own one for this query.
TEST(ParametersQuery, WaitsWithTheQueryBound)
{
    PeerScript script;
    script.ending = PeerScript::Ending::Hold;
    TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    FaultySocketApi sockets;
    CompanionLink link({"localhost", peer.service().c_str()}, sockets);
    auto record = MarkedRecord();

    EXPECT_FALSE(QueryCapabilities(link, 44100.0f, *record, kTestAnswerWait));
    // The timeout is what remains of the 300 ms, so it lies between 1 and 300.
    EXPECT_GE(sockets.lastReceiveTimeout, 1u);
    EXPECT_LE(sockets.lastReceiveTimeout, static_cast<std::uint32_t>(kTestAnswerWait.count()));
    peer.stop();

    PeerScript answering;
    answering.pieces = {"{}"};
    TestPeer quick(answering);
    ASSERT_TRUE(quick.listening());
    FaultySocketApi counted;
    CompanionLink defaultLink({"localhost", quick.service().c_str()}, counted);
    // Called without a wait, so that the default applies, which has to be the link's
    // kQueryAnswerWait.
    EXPECT_TRUE(QueryCapabilities(defaultLink, 44100.0f, *record));
    // The connect gets what is left of the bound after startup and resolve, and up to one second
    // is allowed for those. With a bound of, say, 5000 ms, a limit from 4000 to 5000 would pass.
    EXPECT_GE(counted.lastConnectLimit,
              static_cast<std::uint32_t>(CompanionLink::kQueryAnswerWait.count()) - 1000);
    EXPECT_LE(counted.lastConnectLimit,
              static_cast<std::uint32_t>(CompanionLink::kQueryAnswerWait.count()));
}

} // namespace
} // namespace calvento
