/*
 * Gives each test a temporary folder and runs the host program and the companion with it. SetUp
 * must come before the other methods, because they build on the folder and environment it
 * prepares; TearDown stops the companion and deletes the folder.
 */
#include "tests/host/HostProgramTest.h"

#include <chrono>
#include <random>
#include <thread>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

} // namespace

void HostProgramTest::SetUp()
{
    // The random number keeps tests that run at the same time out of each other's folders.
    mDir = fs::temp_directory_path() /
           ("calvento-host-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(mDir);
    if (!kWindows)
    {
        fs::create_directories(mDir / "home");
        mEnvironment = {{"HOME", (mDir / "home").string()}};
    }
}

void HostProgramTest::TearDown()
{
    mCompanion.stop();
    std::error_code ignored;
    // With an error code, a file that cannot be deleted does not make the clean-up throw.
    fs::remove_all(mDir, ignored);
}

std::string HostProgramTest::path(const std::string& name) const
{
    return (mDir / name).string();
}

RunResult HostProgramTest::host(std::vector<std::string> args)
{
    args.insert(args.begin(), {"--plugin", kBundle});
    return run(args);
}

RunResult HostProgramTest::run(const std::vector<std::string>& args)
{
    return RunProgram(kHostProgram, args, mEnvironment, mDir.string());
}

void HostProgramTest::startCompanion(const std::vector<std::string>& arguments)
{
    const std::string out = path("companion.out");
    ASSERT_TRUE(mCompanion.start(kCompanionProgram, arguments, mEnvironment,
                                 OutputFiles{out, path("companion.err")}))
        << mCompanion.error();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The companion's output file is polled every 20 ms for up to 30 seconds. Checking that the
    // process still runs reports an early exit at once, with its error output, instead of at the
    // deadline.
    while (ReadTextFile(out).find("listening on") == std::string::npos)
    {
        ASSERT_TRUE(mCompanion.running())
            << "the companion ended: " << ReadTextFile(path("companion.err"));
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the companion does not listen";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace calvento::test
