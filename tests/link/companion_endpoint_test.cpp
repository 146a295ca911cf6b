// The product's own endpoint. Listens on the companion's port, so CTest runs it under the
// "companion_port" resource lock.

#include "plugin/link/CompanionLink.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

namespace calvento
{
namespace
{

TEST(CompanionEndpoint, DefaultIsThePortOnTheLocalMachine)
{
    const CompanionEndpoint endpoint;
    EXPECT_EQ(endpoint.host, "localhost");
    EXPECT_EQ(endpoint.service, "51121");
    EXPECT_EQ(kCompanionPort, 51121);
}

TEST(CompanionEndpoint, DefaultLinkReachesLocalhostPort51121)
{
    test::PeerScript script;
    script.pieces = {"ready"};
    test::TestPeer peer(script, kCompanionPort);
    if (!peer.listening())
        GTEST_SKIP() << "port 51121 is taken by another program";

    CompanionLink link;
    LinkAnswer answer;
    EXPECT_EQ(
        link.Exchange("{request:\"parameters\"}\n", true, CompanionLink::kQueryAnswerWait, answer),
        LinkStep::Done);
    EXPECT_STREQ(answer.Text(), "ready");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], "{request:\"parameters\"}\n");
}

} // namespace
} // namespace calvento
