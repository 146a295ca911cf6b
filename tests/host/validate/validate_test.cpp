// calvento-host validate as a user runs it: the real program over the real bundle passes every
// check; over each test-only variant of the bundle with one fault built in, it fails, and the
// line and the report name the check and the reason. The same tests run natively and, with the
// Windows binaries, under Wine (the "companion_port" lock: the validator's own companion takes
// the product's port).

#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <random>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

const std::string kHostProgram = CALVENTO_HOST_PROGRAM;
const std::string kBundle = CALVENTO_BUNDLE;
const std::string kFaultBundles = CALVENTO_FAULT_BUNDLES;

class Validate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() /
               ("calvento-validate-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(mDir, ignored);
    }

    std::string path(const std::string& name) const { return (mDir / name).string(); }

    RunResult validate(const std::string& bundle, const std::vector<std::string>& options)
    {
        std::vector<std::string> args = {"--plugin", bundle, "validate", "--report",
                                         path("report.json")};
        args.insert(args.end(), options.begin(), options.end());
        // The leaking variant leaks on purpose: the leak check of a sanitizer build would
        // otherwise end the program before its exit status.
        return RunProgram(kHostProgram, args, {{"ASAN_OPTIONS", "detect_leaks=0"}}, mDir.string());
    }

    fs::path mDir;
};

TEST_F(Validate, TheProductPassesEveryCheckWithAReport)
{
    // Strictness 5, the default: what CI runs.
    const RunResult run = validate(kBundle, {"--seed", "19"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* check :
         {"load", "description", "parameters", "state", "editor", "render", "threads"})
    {
        EXPECT_NE(run.out.find(std::string("\n") + check), std::string::npos) << check;
    }
    EXPECT_NE(run.out.find("validate: 7 of 7 checks passed (strictness 5, seed 19)"),
              std::string::npos)
        << run.out;
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"passed\": true"), std::string::npos) << report;
    EXPECT_EQ(report.find("\"passed\": false"), std::string::npos) << report;
    EXPECT_NE(report.find("\"seed\": \"19\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"companionPeer\": \"own\""), std::string::npos) << report;
}

TEST_F(Validate, UsageErrorsExitTwo)
{
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"--only", "speed"}, {"--strictness", "11"}, {"--seed", "x"}})
    {
        const RunResult run = validate(kBundle, options);
        EXPECT_EQ(run.exitCode, 2) << run.out << run.err;
        // One line: what is wrong and where the help is.
        std::string err = run.err;
        err.erase(std::remove(err.begin(), err.end(), '\r'), err.end()); // Windows' text mode
        EXPECT_NE(err.find("; see 'calvento-host validate --help'\n"), std::string::npos) << err;
        EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    }
}

TEST_F(Validate, EachBuiltInFaultFailsItsCheckNamingTheReason)
{
    struct Case
    {
        const char* variant;
        const char* check;
        const char* reason;
    };
    const Case cases[] = {
        {"fault_state_drops_last", "state",
         "GetChunkSize answers 712 data bytes; the 45 saved parameters take 728"},
        {"fault_listener_forgets_release", "editor", "more time(s) than released"},
        {"fault_editor_leaks_view", "editor",
         "heap bytes in use grew in every editor open/close cycle"},
        {"fault_text_does_not_read_back", "parameters", "\\\"maxfr\\\" step 1 of 100"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.variant);
        const std::string bundle = kFaultBundles + "/" + c.variant + "/Calvento.aaxplugin";
        const RunResult run = validate(bundle, {"--only", c.check, "--seed", "7"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // The check's line says FAIL and gives the first reason with the seed.
        const size_t line = run.out.find(std::string("\n") + c.check);
        ASSERT_NE(line, std::string::npos) << run.out;
        const std::string text = run.out.substr(line + 1, run.out.find('\n', line + 1) - line - 1);
        EXPECT_NE(text.find("FAIL"), std::string::npos) << text;
        EXPECT_NE(text.find("(seed 7)"), std::string::npos) << text;
        EXPECT_NE(run.out.find("validate: 0 of 1 checks passed"), std::string::npos) << run.out;
        const std::string report = ReadTextFile(path("report.json"));
        EXPECT_NE(report.find(std::string("\"name\": \"") + c.check + "\""), std::string::npos);
        EXPECT_NE(report.find("\"passed\": false"), std::string::npos) << report;
        EXPECT_NE(report.find(c.reason), std::string::npos) << report;
    }
}

} // namespace
} // namespace calvento::test
