// The check that tests on the product's port make first, tried on an ephemeral port that
// this program holds.

#include "tests/support/PortCheck.h"

#include "platform/net/Listener.h"

#include <gtest/gtest.h>

#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace calvento::test
{
namespace
{

TEST(PortCheck, NamesThePortAndTheProgramThatListensOnIt)
{
    net::Listener holder;
    ASSERT_TRUE(holder.open(0, false));
    const std::string line = PortInUseMessage(holder.port());
    EXPECT_NE(line.find("port " + std::to_string(holder.port()) + " is already in use"),
              std::string::npos)
        << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
#ifdef __linux__
    EXPECT_NE(line.find("by port_check_test (process " + std::to_string(::getpid()) + ")"),
              std::string::npos)
        << line;
#endif
}

TEST(PortCheck, SaysNothingForAPortNobodyListensOn)
{
    std::uint16_t port = 0;
    {
        net::Listener holder;
        ASSERT_TRUE(holder.open(0, false));
        port = holder.port();
    }
    EXPECT_EQ(PortInUseMessage(port), "");
}

} // namespace
} // namespace calvento::test
