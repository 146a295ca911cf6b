// calvento-host validate as a user runs it: the real program over the real bundle passes every
// check; over each test-only variant of the bundle with one fault built in, it fails, and the
// line and the report name the check and the reason. The same tests run natively and, with the
// Windows binaries, under Wine (the "companion_port" lock: the validator's own companion takes
// the product's port).

#include "companion/CompanionServer.h"
#include "companion/CompanionService.h"
#include "platform/folders/IndexClaim.h"
#include "plugin/protocol/CompanionAddress.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

const std::string kHostProgram = CALVENTO_HOST_PROGRAM;
const std::string kBundle = CALVENTO_BUNDLE;
const std::string kFaultBundles = CALVENTO_FAULT_BUNDLES;
const std::string kSanitizerVariant = CALVENTO_SANITIZER_VARIANT;
const std::string kUndefinedVariant = CALVENTO_UNDEFINED_VARIANT;

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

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

    RunResult validate(const std::string& bundle, const std::vector<std::string>& options,
                       Environment environment = {})
    {
        std::vector<std::string> args = {"--plugin", bundle, "validate", "--report",
                                         path("report.json")};
        args.insert(args.end(), options.begin(), options.end());
        // The leaking variant leaks on purpose: the leak check of a sanitizer build would
        // otherwise end the program before its exit status (unless a test asks for it).
        if (std::none_of(environment.begin(), environment.end(),
                         [](const auto& variable) { return variable.first == "ASAN_OPTIONS"; }))
            environment.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
        return RunProgram(kHostProgram, args, environment, mDir.string());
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
        // The band sent with its switch off: the request and the audio disagree with the
        // instance.
        {"fault_band_ignores_switch", "render",
         "band 500 to 9000 Hz; the instance holds tools [on,off,off,off,off,off]"},
        // A menu that keeps 50 presets of a hundred.
        {"fault_menu_caps_entries", "editor",
         "the menu holds 50 entries; 100 presets were offered"},
        {"fault_stereo_output_stem", "description",
         "the input stem format (1) and the output stem format (2) disagree"},
        {"fault_render_leaks", "render", "heap bytes in use grew in every render"},
        // Rendering in place, the processed block is dropped: the request is right, the audio
        // is not.
        {"fault_in_place_drops_copy", "render",
         "samples differ from the companion's processing; the first at frame 0"},
        {"fault_in_place_drops_copy", "render", "(the input's sample, unprocessed)"},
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

TEST_F(Validate, ASanitizerReportFailsTheCheckItHappenedIn)
{
    if (kSanitizerVariant.empty() && kUndefinedVariant.empty())
        GTEST_SKIP() << "only in the AddressSanitizer and UndefinedBehaviorSanitizer build";
    const std::pair<std::string, std::string> cases[] = {
        {kSanitizerVariant, "render      FAIL  AddressSanitizer: heap-buffer-overflow"},
        // UndefinedBehaviorSanitizer, a runtime of its own under GCC.
        {kUndefinedVariant,
         "render      FAIL  UndefinedBehaviorSanitizer: signed-integer-overflow"},
    };
    for (const auto& [variant, line] : cases)
    {
        if (variant.empty())
            continue;
        SCOPED_TRACE(variant);
        const std::string bundle = kFaultBundles + "/" + variant + "/Calvento.aaxplugin";
        const RunResult run = validate(bundle, {"--only", "render", "--seed", "7"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        // validate's own verdict, on its own lines, names the report.
        EXPECT_NE(run.out.find(line), std::string::npos) << run.out << run.err;
        EXPECT_NE(run.out.find("validate: stopped by a sanitizer report in the render check; 0 of "
                               "1 checks passed before it"),
                  std::string::npos)
            << run.out;
    }
    if (kSanitizerVariant.empty())
        return;
    // LeakSanitizer's report at exit comes once every check has run: the run fails, and no
    // check is blamed for it.
    const RunResult run = validate(kFaultBundles + "/fault_render_leaks/Calvento.aaxplugin",
                                   {"--only", "render", "--strictness", "1", "--seed", "7"},
                                   {{"ASAN_OPTIONS", "detect_leaks=1"}});
    EXPECT_NE(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("validate: 0 of 1 checks passed"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\nvalidate: the run fails after its checks, on a sanitizer report: "
                           "AddressSanitizer: "),
              std::string::npos)
        << run.out;
    EXPECT_EQ(run.out.find("FAIL  AddressSanitizer"), std::string::npos) << run.out;
}

TEST_F(Validate, ABundleThatDoesNotLoadIsSaidOnce)
{
    // A bundle without its library, and one whose library (named after the bundle, as the
    // loader looks for it; the Windows build reads Contents/x64) is no library: the loader's
    // own refusal.
    for (const char* folder : {"Contents/x86_64-linux", "Contents/x64"})
    {
        fs::create_directories(mDir / "Empty.aaxplugin" / folder);
        fs::create_directories(mDir / "Broken.aaxplugin" / folder);
    }
    for (const char* file : {"Contents/x86_64-linux/Broken.so", "Contents/x64/Broken.aaxplugin"})
        std::ofstream(mDir / "Broken.aaxplugin" / file) << "not a library";
    const std::pair<const char*, const char*> cases[] = {
        {"Empty.aaxplugin", "the bundle does not load: no plug-in library in the bundle"},
        {"Broken.aaxplugin", "the bundle does not load: cannot load "},
    };
    for (const auto& [bundle, reason] : cases)
    {
        SCOPED_TRACE(bundle);
        const RunResult run = validate(path(bundle), {"--seed", "7"});
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_EQ(Count(run.out + run.err, "does not load"), 1u) << run.out << run.err;
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("%1"), std::string::npos) << run.err; // the system's insert
        EXPECT_NE(run.err.find("no check was run"), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("FAIL"), std::string::npos) << run.out;
    }
    const std::string broken = ReadTextFile(path("report.json"));
    EXPECT_NE(broken.find("\"passed\": false"), std::string::npos) << broken;
}

// Another program holds the companion's port and answers the editor's query never or a byte
// at a time: validate says so before its first check, names what it cannot judge on the
// check's lines, and ends (the editor's own deadline bounds each opening).
TEST_F(Validate, AnotherProgramOnThePortIsSaidAtOnceAndWhatIsNotJudgedIsNamed)
{
    for (const companion::ConnectionFault fault :
         {companion::ConnectionFault::NeverAnswer, companion::ConnectionFault::SlowPieces})
    {
        companion::ServiceOptions serviceOptions;
        serviceOptions.profileFolder = mDir.string();
        companion::CompanionService service(serviceOptions);
        companion::ServerOptions serverOptions;
        serverOptions.fault = fault;
        serverOptions.slowPieceBytes = 1;
        serverOptions.slowPieceMilliseconds = 500;
        companion::CompanionServer server(service, serverOptions);
        ASSERT_TRUE(server.open(kCompanionPort));
        std::thread thread([&server] { server.run(); });
        const RunResult run = validate(kBundle, {"--seed", "7"});
        server.stop();
        thread.join();

        EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
        const size_t notice = run.out.find("another program listens on the companion's port");
        EXPECT_LT(notice, run.out.find("\nload ")) << run.out;
        for (const char* part : {"not judged: the renders with a companion, sample for sample",
                                 "not judged: the renders without a companion",
                                 "not judged: the renders beside the editor",
                                 "not judged: the editor with the validator's companion"})
            EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
        EXPECT_NE(run.out.find("validate: 7 of 7 checks passed (strictness 5, seed 7); "),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(" part(s) not judged, named above"), std::string::npos) << run.out;
        const std::string report = ReadTextFile(path("report.json"));
        EXPECT_NE(report.find("\"companionPeer\": \"listening\""), std::string::npos) << report;
    }
}

#ifndef _WIN32
// In-flight marks that other renders left in the profile folder are named as the profile's
// state; the plug-in passes over those indices and the render check still judges the audio.
// With every index marked, what needs an exchange file is not judged, and not blamed on the
// plug-in.
TEST_F(Validate, InFlightMarksAreNamedAsProfileState)
{
    const fs::path profile = mDir / "profile";
    fs::create_directories(profile / "Calvento DX");
    const auto mark = [&profile](int index)
    {
        std::ofstream(profile / "Calvento DX" /
                      ("Calvento_interface_" + std::to_string(index) + ".pending"));
    };
    for (int index : {0, 1, 2})
        mark(index);
    const std::string named = "profile state: 3 exchange-file indices of " +
                              (profile / "Calvento DX").string() +
                              " marked in flight by other renders";
    RunResult run =
        validate(kBundle, {"--only", "render", "--seed", "7"}, {{"HOME", profile.string()}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find(named), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("as the exchange file could not be created"), std::string::npos)
        << run.out;

    for (int index = 3; index < IndexClaim::kMaxIndex; ++index)
        mark(index);
    run = validate(kBundle,
                   {"--only", "editor", "--only", "render", "--strictness", "1", "--seed", "7"},
                   {{"HOME", profile.string()}});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    for (const char* part :
         {"not judged: the process request against the window, as the exchange file could not "
          "be created; profile state: 64 exchange-file indices",
          "not judged: \"Comm\" after the renders without a companion, as the exchange file "
          "could not be created; profile state: 64",
          "not judged: the renders with a companion, as the exchange file could not be created; "
          "profile state: 64"})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    EXPECT_NE(run.out.find("validate: 2 of 2 checks passed"), std::string::npos) << run.out;
}
#endif

} // namespace
} // namespace calvento::test
