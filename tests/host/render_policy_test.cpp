// The render's file policy end to end, with the real calvento-host, plug-in bundle and reference
// companion (port 51121, under the "companion_port" lock): audio that was not processed is not
// written unasked, what is written is what is reported, replaced files keep what they had,
// and nothing is left behind. The same tests run natively and, with the Windows binaries,
// under Wine.

#include "host/audio/AudioFile.h"
#include "host/audio/WavReader.h"
#include "host/audio/WavWriter.h"
#include "host/output/HostSystem.h"
#include "tests/host/HostProgramTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>
#ifdef _WIN32
#include <windows.h>

#include <sddl.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::AudioInfo;
using host::WavEncoding;

// A sine of `amplitude` in every channel (each at its own frequency).
void WriteSine(const std::string& path, int channels, int64_t frames, double amplitude,
               WavEncoding encoding = WavEncoding::Pcm24)
{
    AudioInfo info;
    info.sampleRate = 48000;
    info.channels = channels;
    info.format = static_cast<int>(encoding);
    std::vector<float> samples;
    for (int64_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(
                amplitude * std::sin(2.0 * 3.14159265358979 * 220.0 * (c + 1) * f / 48000.0)));
    std::string error;
    auto writer = host::WavWriter::create(path, info, error);
    ASSERT_NE(writer, nullptr) << error;
    ASSERT_TRUE(writer->write(samples.data(), frames, error)) << error;
    ASSERT_TRUE(writer->close(error)) << error;
}

std::string Bytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool Has(const std::string& text, const std::string& piece)
{
    return text.find(piece) != std::string::npos;
}

class RenderPolicy : public HostProgramTest
{
protected:
    // The names in the test folder but the companion's logs and the profile.
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(mDir))
        {
            const std::string name = entry.path().filename().string();
            if (name != "home" && name.rfind("companion.", 0) != 0 && name.rfind("run", 0) != 0)
                names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

// No companion: every channel passes its audio through. By default nothing lands under the
// output's name (an earlier result stays), the reason is on standard error and in the report;
// --allow-pass-through writes it; --in-place never rewrites a recording with its own audio; the
// same holds per file under --out-dir.
TEST_F(RenderPolicy, AudioPassedThroughIsWrittenOnlyWhenAskedFor)
{
    WriteSine(path("in.wav"), 2, 4800, 0.5);
    WriteSine(path("good.wav"), 2, 100, 0.1);
    const std::string good = Bytes(path("good.wav"));

    RunResult result =
        host({"render", path("in.wav"), path("new.wav"), "--report", path("report.json")});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_TRUE(Has(result.err, "channel 2: the audio passed through unprocessed: status 20"))
        << result.err;
    EXPECT_TRUE(Has(result.err, "new.wav was not written: audio passed through unprocessed; "
                                "--allow-pass-through writes it"))
        << result.err;
    EXPECT_FALSE(fs::exists(path("new.wav")));
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_TRUE(Has(report, "\"outputWritten\": false")) << report;
    EXPECT_TRUE(Has(report, "\"notWritten\": \"")) << report;
    EXPECT_TRUE(Has(report, "new.wav was not written")) << report;

    result = host({"render", path("in.wav"), path("good.wav")});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_TRUE(Has(result.err, "the existing file was left as it was")) << result.err;
    EXPECT_EQ(Bytes(path("good.wav")), good);

    result = host({"render", path("in.wav"), path("good.wav"), "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_EQ(Bytes(path("good.wav")), Bytes(path("in.wav")));

    const std::string recording = Bytes(path("in.wav"));
    const auto written = fs::last_write_time(path("in.wav"));
    for (const bool allow : {false, true})
    {
        std::vector<std::string> args = {"render", "--in-place", path("in.wav")};
        if (allow)
            args.push_back("--allow-pass-through");
        result = host(args);
        EXPECT_EQ(result.exitCode, 3) << result.err;
        EXPECT_TRUE(Has(result.err, "in.wav was left as it was: its audio was not processed"))
            << result.err;
        EXPECT_EQ(Bytes(path("in.wav")), recording);
        EXPECT_EQ(fs::last_write_time(path("in.wav")), written);
    }

    fs::create_directories(mDir / "out");
    result = host({"render", "--out-dir", path("out"), path("in.wav"), path("good.wav")});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_TRUE(fs::is_empty(mDir / "out"));
    EXPECT_TRUE(Has(result.out, "not written")) << result.out;
    result = host({"render", "--out-dir", path("out"), path("in.wav"), path("good.wav"),
                   "--allow-pass-through"});
    EXPECT_EQ(result.exitCode, 3) << result.err;
    EXPECT_TRUE(fs::exists(mDir / "out" / "in.wav"));
    EXPECT_TRUE(fs::exists(mDir / "out" / "good.wav"));
    EXPECT_EQ(files(), (std::vector<std::string>{"good.wav", "in.wav", "out", "report.json"}));
}

// Tools switched on by a saved state, when the editor's query fails (a slow companion) and the
// request can list only tool 1, are refused as --set's are: nothing rendered, nothing written.
TEST_F(RenderPolicy, ToolsASavedStateSwitchesOnAreRefusedWhenTheRequestCannotListThem)
{
    WriteSine(path("in.wav"), 1, 4800, 0.5);
    startCompanion();
    RunResult result = host({"render", path("in.wav"), path("first.wav"), "--tool", "Gain=-6 dB",
                             "--save-state", path("gain.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    mCompanion.stop();
    startCompanion({"--fault", "slow", "--slow-piece", "8", "--slow-pause", "100"});
    result = host({"render", path("in.wav"), path("out.wav"), "--state", path("gain.chunk")});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_TRUE(Has(result.err, "Par2 is switched on (by the saved state, --set or --tool), but "
                                "the process request lists only tool 1"))
        << result.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
}

// An integer output that clips: the samples clipped are counted per channel and named on
// standard error, and the levels reported are those of the samples written.
TEST_F(RenderPolicy, ClippedSamplesAreCountedAndTheLevelsAreThoseWritten)
{
    WriteSine(path("in.wav"), 2, 48000, std::pow(10.0, -1.0 / 20.0));
    startCompanion();
    const RunResult result = host({"render", path("in.wav"), path("out.wav"), "--tool",
                                   "Gain=+6 dB", "--report", path("report.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Has(result.err, "warning: ")) << result.err;
    EXPECT_TRUE(Has(result.err, " samples beyond full scale clipped (channel 1: ")) << result.err;
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_FALSE(Has(report, "\"clippedSamples\": 0")) << report;
    EXPECT_TRUE(Has(report, "\"outputPeak\": 0,")) << report;

    // Without a report or a terminal the levels are not gathered; the clipping is still
    // counted and said, the same count.
    const RunResult unreported =
        host({"render", path("in.wav"), path("quiet.wav"), "--tool", "Gain=+6 dB"});
    ASSERT_EQ(unreported.exitCode, 0) << unreported.err;
    const auto clipLine = [](const std::string& err)
    {
        const size_t at = err.find(" samples beyond full scale clipped");
        const size_t start = err.rfind(": ", at);
        return at == std::string::npos || start == std::string::npos
                   ? std::string()
                   : err.substr(start, at - start);
    };
    EXPECT_FALSE(clipLine(result.err).empty()) << result.err;
    EXPECT_EQ(clipLine(unreported.err), clipLine(result.err)) << unreported.err;

    // A mono output's writer counts while it encodes, the channels above as they render: the
    // first channel's count, by both roads and with and without a report.
    const size_t firstAt = result.err.find("(channel 1: ");
    ASSERT_NE(firstAt, std::string::npos) << result.err;
    const std::string first =
        result.err.substr(firstAt + 12, result.err.find_first_of(",)", firstAt) - firstAt - 12);
    WriteSine(path("mono.wav"), 1, 48000, std::pow(10.0, -1.0 / 20.0));
    for (const bool reported : {false, true})
    {
        std::vector<std::string> args = {"render", path("mono.wav"), path("mono-out.wav"), "--tool",
                                         "Gain=+6 dB"};
        if (reported)
            args.insert(args.end(), {"--report", path("mono.json")});
        const RunResult mono = host(args);
        ASSERT_EQ(mono.exitCode, 0) << mono.err;
        EXPECT_TRUE(Has(mono.err, ": " + first + " samples beyond full scale clipped (channel 1: " +
                                      first + ")"))
            << "reported " << reported << ": " << mono.err << "\nstereo: " << result.err;
    }

    // A float output holds what the tools made: nothing is clipped.
    WriteSine(path("float.wav"), 1, 4800, 0.9, WavEncoding::Float32);
    const RunResult floats = host({"render", path("float.wav"), path("f.wav"), "--tool",
                                   "Gain=+6 dB", "--report", path("float.json")});
    ASSERT_EQ(floats.exitCode, 0) << floats.err;
    EXPECT_FALSE(Has(floats.err, "clipped")) << floats.err;
    EXPECT_TRUE(Has(ReadTextFile(path("float.json")), "\"clippedSamples\": 0")) << floats.err;
}

// The input rewritten while its channels render: the render fails and writes nothing, never an
// output made of two versions.
TEST_F(RenderPolicy, AnInputChangedDuringTheRenderGivesNoOutput)
{
    WriteSine(path("in.wav"), 2, 48000, 0.5);
    startCompanion({"--job-pause", "1500"});
    ChildProcess render;
    ASSERT_TRUE(render.start(kHostProgram,
                             {"--plugin", kBundle, "render", path("in.wav"), path("out.wav"),
                              "--jobs", "1", "--tool", "Gain=-6 dB"},
                             mEnvironment));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    WriteSine(path("in.wav"), 2, 48000, 0.25);
    EXPECT_EQ(render.wait(std::chrono::seconds(60)), 1) << render.output();
    EXPECT_TRUE(Has(render.output(), "in.wav changed while it was rendered")) << render.output();
    EXPECT_FALSE(fs::exists(path("out.wav")));
    EXPECT_EQ(files(), (std::vector<std::string>{"in.wav"}));
}

// --no-clobber: any output that exists is refused before any work, and left as it was.
TEST_F(RenderPolicy, NoClobberRefusesEveryExistingOutputBeforeAnyWork)
{
    WriteSine(path("in.wav"), 1, 4800, 0.5);
    startCompanion();
    for (const char* existing : {"out.wav", "report.json", "state.chunk", "picture.png"})
    {
        std::ofstream(path(existing)) << "keep";
        const RunResult result =
            host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain=-6 dB", "--no-clobber",
                  "--report", path("report.json"), "--save-state", path("state.chunk"), "--png",
                  path("picture.png")});
        EXPECT_EQ(result.exitCode, 1) << existing;
        EXPECT_TRUE(Has(result.err, std::string(existing) +
                                        " exists, and --no-clobber keeps it: nothing was done"))
            << result.err;
        std::vector<std::string> expected = {existing, "in.wav"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
        EXPECT_EQ(ReadTextFile(path(existing)), "keep");
        fs::remove(path(existing));
    }
    fs::create_directories(mDir / "out");
    std::ofstream(path("out/in.wav")) << "keep";
    const RunResult several = host({"render", "--out-dir", path("out"), path("in.wav"), "--tool",
                                    "Gain=-6 dB", "--no-clobber"});
    EXPECT_EQ(several.exitCode, 1) << several.err;
    EXPECT_EQ(ReadTextFile(path("out/in.wav")), "keep");

    // The editor's outputs, its layout among them.
    for (const char* existing : {"layout.json", "state.chunk", "picture.png"})
    {
        std::ofstream(path(existing)) << "keep";
        const RunResult result =
            host({"editor", "--tool", "Gain=-6 dB", "--no-clobber", "--layout", path("layout.json"),
                  "--save-state", path("state.chunk"), "--png", path("picture.png")});
        EXPECT_EQ(result.exitCode, 1) << existing;
        EXPECT_TRUE(Has(result.err, std::string(existing) +
                                        " exists, and --no-clobber keeps it: nothing was done"))
            << result.err;
        std::vector<std::string> expected = {existing, "in.wav", "out"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(files(), expected);
        EXPECT_EQ(ReadTextFile(path(existing)), "keep");
        fs::remove(path(existing));
    }
}

// A stored band upside down (5000 to 4000 Hz, as a state written by hand holds it) is healed
// where the request is built: the upper edge becomes half the sample rate, the audio is what
// --band 5000:24000 gives, and the report names the band the request carried, also per file
// under --out-dir.
TEST_F(RenderPolicy, AnUpsideDownBandIsRenderedAndReportedAsTheRequestCarriesIt)
{
    WriteSine(path("in.wav"), 1, 4800, 0.5);
    startCompanion();
    RunResult result = host({"render", path("in.wav"), path("band.wav"), "--tool", "Gain=-6 dB",
                             "--band", "5000:24000"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::string> upsideDown = {"--tool", "Gain=-6 dB",
                                                 "--set",  "chkfr=1",
                                                 "--set",  "minfr=0.026041666666666668",
                                                 "--set",  "maxfr=0.020833333333333332"};
    std::vector<std::string> args = {"render", path("in.wav"), path("out.wav"), "--report",
                                     path("report.json")};
    args.insert(args.end(), upsideDown.begin(), upsideDown.end());
    result = host(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Bytes(path("out.wav")), Bytes(path("band.wav")));
    const std::string sent = "\"band\": {\n      \"low\": 5000,\n      \"high\": 24000\n";
    EXPECT_TRUE(Has(ReadTextFile(path("report.json")), sent)) << ReadTextFile(path("report.json"));

    fs::create_directories(mDir / "out");
    args = {"render", "--out-dir", path("out"), path("in.wav"), "--report", path("several.json")};
    args.insert(args.end(), upsideDown.begin(), upsideDown.end());
    result = host(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Bytes(path("out/in.wav")), Bytes(path("band.wav")));
    const std::string several = ReadTextFile(path("several.json"));
    EXPECT_TRUE(Has(several, "\"low\": 5000,")) << several;
    EXPECT_TRUE(Has(several, "\"high\": 24000\n")) << several;
    EXPECT_FALSE(Has(several, "\"high\": 4000\n")) << several;
}

// A render killed while the companion works (SIGKILL, TerminateProcess) leaves no file beside
// its output where the system has unnamed files, and a temporary file a killed render of this
// machine left under its recognisable name is removed by the next render there; those of a
// running process or of another machine are kept.
TEST_F(RenderPolicy, KilledRendersLeaveNothingForGood)
{
    WriteSine(path("in.wav"), 2, 48000, 0.5);
    startCompanion({"--job-pause", "3000"});
    ChildProcess render;
    ASSERT_TRUE(render.start(kHostProgram,
                             {"--plugin", kBundle, "render", "--in-place", path("in.wav"), "--tool",
                              "Gain=-6 dB", "--jobs", "1", "--report", path("report.json")},
                             mEnvironment));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    render.kill();
    if (!kWindows)
    {
        EXPECT_EQ(files(), (std::vector<std::string>{"in.wav"}));
    }

    const std::string machine = host::MachineTag();
    const std::string self = std::to_string(host::ThisProcess());
    const std::vector<std::string> kept = {
        "in.wav.cvt-" + machine + "-" + self + "-0123456789ab.part.tmp", // a running process
        "in.wav.cvt-0000000g-999999999-0123456789ab.part.tmp",           // no machine's tag
        "in.wav.cvt-" + machine + "-999999999-0123456789ab.part.txt",    // not ours
    };
    for (const std::string& name : kept)
        std::ofstream(path(name)) << "x";
    for (const char* tag : {"part", "ch2", "keep"})
        std::ofstream(path("in.wav.cvt-" + machine + "-999999999-0123456789ab." + tag + ".tmp"))
            << "abandoned";
    fs::create_directories(mDir / "out");
    std::ofstream(path("out/take.wav.cvt-" + machine + "-999999999-00000000000f.part.tmp")) << "x";
    const RunResult result =
        host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"in.wav", "out", "out.wav"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(files(), expected);
    const RunResult several =
        host({"render", "--out-dir", path("out"), path("in.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(several.exitCode, 0) << several.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(mDir / "out"), fs::directory_iterator()), 1);
}

#ifndef _WIN32
// A replaced file keeps its permissions (and owner and group, where allowed); a file with other
// names is replaced under the name given, the others keep the earlier content, and the user is
// told so.
TEST_F(RenderPolicy, AReplacedFileKeepsItsPermissionsAndHardLinksAreNamed)
{
    WriteSine(path("in.wav"), 1, 4800, 0.5);
    WriteSine(path("out.wav"), 1, 100, 0.1);
    ASSERT_EQ(chmod(path("out.wav").c_str(), 0640), 0);
    startCompanion();
    RunResult result = host({"render", path("in.wav"), path("out.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    struct stat info
    {
    };
    ASSERT_EQ(stat(path("out.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    ASSERT_EQ(chmod(path("in.wav").c_str(), 0600), 0);
    result = host({"render", "--in-place", path("in.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(stat(path("in.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    const std::string before = Bytes(path("in.wav"));
    fs::create_hard_link(path("in.wav"), path("other.wav"));
    result = host({"render", "--in-place", path("in.wav"), "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(Has(result.err, "in.wav had 1 other name (hard links); the new file replaces this "
                                "name only, the others keep the earlier content"))
        << result.err;
    EXPECT_EQ(Bytes(path("other.wav")), before);
    EXPECT_NE(Bytes(path("in.wav")), before);
}
#endif

#ifdef _WIN32
// The file's access list as text (SDDL), empty when it cannot be read.
std::string AccessListOf(const std::string& file)
{
    DWORD needed = 0;
    GetFileSecurityA(file.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
    std::string descriptor(needed, '\0');
    if (needed == 0 || !GetFileSecurityA(file.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(),
                                         needed, &needed))
        return "";
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr))
        return "";
    std::string result = text;
    LocalFree(text);
    return result;
}

// A replaced recording keeps its attributes (hidden, archive) and its access list: an output
// readable only by its owners stays so.
TEST_F(RenderPolicy, AReplacedFileKeepsItsAttributesAndAccessList)
{
    WriteSine(path("in.wav"), 1, 4800, 0.5);
    WriteSine(path("out.wav"), 1, 100, 0.1);
    const std::string out = path("out.wav");
    PSECURITY_DESCRIPTOR narrow = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
        "D:P(A;;FA;;;SY)(A;;FA;;;BA)", SDDL_REVISION_1, &narrow, nullptr));
    ASSERT_TRUE(SetFileSecurityA(out.c_str(), DACL_SECURITY_INFORMATION, narrow));
    LocalFree(narrow);
    ASSERT_TRUE(SetFileAttributesA(out.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    const std::string accessBefore = AccessListOf(out);
    ASSERT_NE(accessBefore.find("(A;;FA;;;SY)"), std::string::npos) << accessBefore;
    const std::string before = Bytes(out);

    startCompanion();
    const RunResult result = host({"render", path("in.wav"), out, "--tool", "Gain=-6 dB"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(Bytes(out), before);
    const DWORD attributes = GetFileAttributesA(out.c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u) << attributes;
    EXPECT_NE(attributes & FILE_ATTRIBUTE_ARCHIVE, 0u) << attributes;
    EXPECT_EQ(AccessListOf(out), accessBefore);
}
#endif

// Windows takes "o4.wav." and "o4.wav " as o4.wav, and "o4.wav:x" as a stream of it: a side
// output named so is the audio's own file, refused as two names for one file.
TEST_F(RenderPolicy, WindowsNamesAreComparedAsTheSystemResolvesThem)
{
    if (!kWindows)
        GTEST_SKIP() << "Windows names";
    WriteSine(path("a.wav"), 1, 4800, 0.5);
    startCompanion();
    const std::string drive = fs::absolute(path("o4.wav")).string();
    for (const std::vector<std::string>& side :
         {std::vector<std::string>{"--report", path("o4.wav.")},
          std::vector<std::string>{"--report", path("o4.wav ")},
          std::vector<std::string>{"--save-state", path("O4.WAV.")},
          std::vector<std::string>{"--report", path("o4.wav:stream")},
          std::vector<std::string>{"--report", "\\\\?\\" + drive}})
    {
        std::vector<std::string> args = {"render", path("a.wav"), path("o4.wav"), "--tool",
                                         "Gain=-6 dB"};
        args.insert(args.end(), side.begin(), side.end());
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 2) << side[1] << ": " << result.err;
        EXPECT_EQ(files(), (std::vector<std::string>{"a.wav"})) << side[1];
    }
    // The same file, existing, through its short 8.3 name (as the system gives it).
    WriteSine(path("long name output.wav"), 1, 100, 0.1);
#ifdef _WIN32
    char shortName[MAX_PATH] = {};
    const DWORD length =
        GetShortPathNameA(path("long name output.wav").c_str(), shortName, sizeof shortName);
    ASSERT_GT(length, 0u);
    ASSERT_NE(std::string(shortName), path("long name output.wav"));
    const RunResult result = host({"render", path("a.wav"), path("long name output.wav"), "--tool",
                                   "Gain=-6 dB", "--report", shortName});
    EXPECT_EQ(result.exitCode, 2) << shortName << ": " << result.err;
#endif
}

} // namespace
} // namespace calvento::test
