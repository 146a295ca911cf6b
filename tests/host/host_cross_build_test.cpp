// The same files rendered with the same settings by the native build and by the Windows build
// under Wine give the same bytes: recordings with their metadata, several sample formats, a
// speaker mask, RF64, files sox wrote, with and without dither. Runs natively, with the Windows
// build of the same tree beside this one (build/windows), when CALVENTO_CROSS_BUILD is set
// (scripts/test.sh sets it after the Windows lane, in its Wine session); skipped otherwise.

#include "tests/host/HostileFiles.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

const fs::path kSource = CALVENTO_SOURCE_DIR;
const std::string kWineRun = (kSource / "scripts" / "wine-run").string();
const fs::path kWindowsBuild = kSource / "build" / "windows";

struct Build
{
    std::string name;
    std::vector<std::string> host;      // the program and its first words
    std::vector<std::string> companion; // the same for the companion
    bool windows;
};

// The full path of `program` on PATH; empty when it is not there.
std::string FindOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string rest = path != nullptr ? path : "";
    while (!rest.empty())
    {
        const size_t colon = rest.find(':');
        const fs::path candidate = fs::path(rest.substr(0, colon)) / program;
        if (fs::exists(candidate))
            return candidate.string();
        rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    }
    return "";
}

// A path as the program of `build` takes it: Unix paths are on drive Z: under Wine.
std::string PathFor(const Build& build, const fs::path& path)
{
    return build.windows ? "Z:" + path.string() : path.string();
}

class HostCrossBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const fs::path windowsHost = kWindowsBuild / "calvento-host.exe";
        if (std::getenv("CALVENTO_CROSS_BUILD") == nullptr || !fs::exists(windowsHost) ||
            FindOnPath("wine").empty())
            GTEST_SKIP() << "set CALVENTO_CROSS_BUILD, with a Windows build at " << kWindowsBuild
                         << " and Wine";
        mDir = fs::temp_directory_path() /
               ("calvento-cross-" + std::to_string(std::random_device{}()));
        fs::create_directories(mDir / "home");
        mBuilds = {
            {"native",
             {CALVENTO_HOST_PROGRAM, "--plugin", CALVENTO_BUNDLE},
             {CALVENTO_COMPANION_PROGRAM},
             false},
            {"windows",
             {kWineRun, windowsHost.string(), "--plugin",
              "Z:" + (kWindowsBuild / "Calvento.aaxplugin").string()},
             {FindOnPath("wine"),
              (kWindowsBuild / "companion" / "reference-companion.exe").string()},
             true},
        };
    }

    void TearDown() override
    {
        std::error_code ignored;
        if (!mDir.empty())
            fs::remove_all(mDir, ignored);
    }

    // Runs every render of `jobs` with one build, its own companion listening.
    void renderAll(const Build& build, const std::vector<std::vector<std::string>>& jobs)
    {
        // The native programs get a profile folder of their own; the Windows ones keep the
        // Wine prefix's (and the prefix itself, which HOME names by default).
        Environment environment = {{"WINEDEBUG", "-all"}};
        if (!build.windows)
            environment.push_back({"HOME", (mDir / "home").string()});
        ChildProcess companion;
        const std::string out = (mDir / ("companion-" + build.name + ".out")).string();
        std::vector<std::string> words(build.companion.begin() + 1, build.companion.end());
        ASSERT_TRUE(
            companion.start(build.companion[0], words, environment, OutputFiles{out, out + ".err"}))
            << companion.error();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (ReadTextFile(out).find("listening on") == std::string::npos)
        {
            ASSERT_TRUE(companion.running()) << ReadTextFile(out + ".err");
            ASSERT_LT(std::chrono::steady_clock::now(), deadline);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        for (const std::vector<std::string>& job : jobs)
        {
            std::vector<std::string> args(build.host.begin() + 1, build.host.end());
            for (const std::string& word : job)
            {
                const bool file = word.size() > 4 && word.compare(word.size() - 4, 4, ".wav") == 0;
                args.push_back(file ? PathFor(build, mDir / word) : word);
            }
            // The output's name carries the build's.
            for (std::string& word : args)
            {
                const std::string marker = "-OUT.wav";
                const size_t at = word.find(marker);
                if (at != std::string::npos)
                    word.replace(at, marker.size(), "-" + build.name + ".wav");
            }
            const RunResult result = RunProgram(build.host[0], args, environment, mDir.string());
            EXPECT_EQ(result.exitCode, 0) << build.name << ": " << result.err;
        }
        // Wine passes no stop request on to the program: it is ended.
        if (build.windows)
            companion.kill();
        else
            companion.stop();
    }

    fs::path mDir;
    std::vector<Build> mBuilds;
};

TEST_F(HostCrossBuild, BothBuildsWriteTheSameBytes)
{
    struct Input
    {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Input> inputs = {
        {"field-recorder",
         Riff({Chunk("bext", Bext("Scene 12 take 3")), Chunk("fmt ", Format(2, 24, 48000)),
               Chunk("iXML", Ixml("12")), Chunk("LIST", ListInfo("take 3")),
               Chunk("data", Tones(2, 24, 30000, 21))})},
        {"cd-master",
         Riff({Chunk("fmt ", Format(2, 16, 44100)), Chunk("data", Tones(2, 16, 40000, 22)),
               Chunk("LIST", ListInfo("master")), Chunk("odd ", Text("abc"))})},
        {"octo", Riff({Chunk("fmt ", Format(8, 16, 48000, 1, 0x63F)),
                       Chunk("data", Tones(8, 16, 6000, 23))})},
        {"float-mono", Riff({Chunk("fmt ", Format(1, 32, 48000, 3)), Chunk("fact", Bytes(4, 0)),
                             Chunk("data", Tones(1, 32, 20000, 24)), Chunk("iXML", Ixml("f"))})},
        {"rf64", Rf64("RF64", {Chunk("fmt ", Format(2, 24, 48000))}, Tones(2, 24, 20000, 25), 6,
                      {Chunk("iXML", Ixml("r"))})},
    };
    std::vector<std::string> names;
    for (const Input& input : inputs)
    {
        WriteBytes((mDir / (std::string(input.name) + ".wav")).string(), input.bytes);
        names.push_back(input.name);
    }
    // Files from another program's own writer: sox's eight channels (extensible, mask 0x63F,
    // a fact chunk beside PCM samples) and its 24-bit stereo.
    const struct
    {
        const char* name;
        std::vector<std::string> format;
    } soxFiles[] = {{"sox-octo", {"-c", "8", "-b", "16"}}, {"sox-24", {"-c", "2", "-b", "24"}}};
    for (const auto& made : soxFiles)
    {
        std::vector<std::string> args = {"-n", "-r", "48000"};
        args.insert(args.end(), made.format.begin(), made.format.end());
        args.insert(args.end(),
                    {(mDir / (std::string(made.name) + ".wav")).string(), "synth", "0.5", "sine",
                     "440", "pinknoise", "sine", "97", "brownnoise", "vol", "0.6"});
        const RunResult result = RunProgram("/usr/bin/sox", args, {}, mDir.string());
        ASSERT_EQ(result.exitCode, 0) << "sox (scripts/setup.sh installs it): " << result.err;
        names.push_back(made.name);
    }
    std::vector<std::vector<std::string>> jobs;
    std::vector<std::string> outputs;
    for (const std::string& name : names)
    {
        jobs.push_back({"render", name + ".wav", name + "-OUT.wav", "--tool", "Gain=-6 dB",
                        "--tool", "DC removal=Subtract mean", "--quiet"});
        outputs.push_back(name);
    }
    for (const auto& [input, name] :
         {std::pair<std::string, std::string>{"cd-master", "dither"}, {"sox-24", "dither24"}})
    {
        jobs.push_back({"render", input + ".wav", name + "-OUT.wav", "--tool", "Gain=-6 dB",
                        "--dither", "--quiet"});
        outputs.push_back(name);
    }
    for (const Build& build : mBuilds)
        renderAll(build, jobs);

    for (const std::string& name : outputs)
    {
        SCOPED_TRACE(name);
        const Bytes native = ReadBytes((mDir / (name + "-native.wav")).string());
        const Bytes windows = ReadBytes((mDir / (name + "-windows.wav")).string());
        ASSERT_FALSE(native.empty());
        ASSERT_EQ(native.size(), windows.size());
        size_t differing = 0;
        size_t first = native.size();
        for (size_t i = 0; i < native.size(); ++i)
        {
            if (native[i] != windows[i])
            {
                ++differing;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(differing, 0u) << "first difference at byte " << first;
    }
}

} // namespace
} // namespace calvento::test
