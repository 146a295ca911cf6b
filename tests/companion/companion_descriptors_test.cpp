// The reference-companion program with few file descriptors (POSIX): idle connections that
// take them all must not make it spin on accept, and it serves again once one is free.

#include "tests/companion/LoopbackClient.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace calvento::companion
{
namespace
{

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The CPU time (user and system, in seconds) of the process whose command line holds
// `marker`; negative when there is none.
double CpuSecondsOf(const std::string& marker)
{
    for (const auto& entry : fs::directory_iterator("/proc"))
    {
        std::ifstream cmdline(entry.path() / "cmdline", std::ios::binary);
        const std::string text(std::istreambuf_iterator<char>(cmdline), {});
        if (text.find(marker) == std::string::npos || text.rfind("/bin/sh", 0) == 0)
            continue;
        std::ifstream statFile(entry.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), {});
        std::istringstream fields(stat.substr(stat.rfind(')') + 2));
        std::string field;
        double ticks = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14 || i == 15) // utime, stime
                ticks += std::strtod(field.c_str(), nullptr);
        }
        return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
    }
    return -1;
}

TEST(CompanionDescriptors, IdleConnectionsBeyondTheDescriptorLimitNeitherSpinNorBlock)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // UBSan's type check of a new thread's state opens a pipe to test the memory it reads;
    // without a descriptor for it, it reports the object as invalid and ends the program.
    GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
#endif
    const fs::path profile = fs::temp_directory_path() /
                             ("calvento-descriptors-" + std::to_string(std::random_device{}()));
    fs::create_directories(profile);
    test::ChildProcess child;
    ASSERT_TRUE(
        child.start("/bin/sh", {"-c", "ulimit -n 40 && exec \"$0\" \"$@\"", REFERENCE_COMPANION,
                                "--port", "0", "--profile", profile.string()}))
        << child.error();
    const std::string line = child.waitForLine("reference-companion: listening on", 60s);
    ASSERT_FALSE(line.empty()) << child.output();
    const auto port = static_cast<std::uint16_t>(
        std::strtoul(line.c_str() + line.find("127.0.0.1:") + 10, nullptr, 10));

    std::vector<std::unique_ptr<test::IdleConnection>> idle;
    for (int i = 0; i < 100; ++i)
    {
        idle.push_back(std::make_unique<test::IdleConnection>("127.0.0.1", port));
        ASSERT_TRUE(idle.back()->connected()) << i;
    }
    // More connections wait than the companion has descriptors for.
    std::this_thread::sleep_for(500ms);
    const double before = CpuSecondsOf(profile.string());
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(2s);
    const double used = CpuSecondsOf(profile.string()) - before;
    EXPECT_LT(used, 0.5) << "the companion used " << used << " s of processor in 2 s";

    // A client behind them all is served: the oldest idle ones make room.
    const test::LoopbackReply reply =
        test::exchangeWith("127.0.0.1", port, "{request:\"parameters\"}\n", 30000);
    EXPECT_TRUE(reply.closed);
    EXPECT_FALSE(reply.bytes.empty());

    idle.clear();
    child.stop();
    EXPECT_NE(child.output().find("no descriptor left for a waiting connection"), std::string::npos)
        << child.output();
    // The drops are told with their own reason, not the connection cap's.
    EXPECT_NE(child.output().find("dropped a connection that had not sent its request in "),
              std::string::npos)
        << child.output();
    EXPECT_EQ(child.output().find("connections were sending"), std::string::npos) << child.output();
    std::error_code ignored;
    fs::remove_all(profile, ignored);
}

} // namespace
} // namespace calvento::companion
