// The editor's edges end to end: calvento-host with the real plug-in bundle and the reference
// companion as its own program on port 51121 (the tests hold the "companion_port" lock), the
// editor driven by scripted events and read back through its layout JSON and saved state. The
// same tests run natively and, with the Windows binaries, under Wine.

#include "tests/host/HostProgramTest.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;

// The value of the first `"key": ` after `from`, up to the next comma or line end.
std::string JsonField(const std::string& json, const std::string& key, size_t from = 0)
{
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted, from);
    if (at == std::string::npos)
        return "";
    const size_t start = at + quoted.size();
    return json.substr(start, json.find_first_of(",\n", start) - start);
}

// The text shown by the view with `tag` in a layout.
std::string TextOfTag(const std::string& layout, int tag)
{
    const size_t at = layout.find("\"tag\": " + std::to_string(tag) + ",");
    if (at == std::string::npos)
        return "(no view with tag " + std::to_string(tag) + ")";
    return JsonField(layout, "text", at);
}

class HostEditor : public HostProgramTest
{
protected:
    // The companion answering the parameters query with `answer`.
    void startCompanionAnswering(const std::string& answer)
    {
        std::ofstream(path("answer.txt"), std::ios::binary) << answer;
        startCompanion({"--parameters-answer", path("answer.txt")});
    }
};

// The reference companion's own tools and presets, with another range limit.
std::string ReferenceAnswer(const std::string& rangeMax)
{
    return "{\"version\":\"1.0\",\"tools\":[\"DC removal\",\"Gain\",\"Polarity\",\"Fade in\","
           "\"Fade out\",\"Peak normalise\"],\"presets\":[[\"Subtract mean\",\"High-pass 5 "
           "Hz\",\"High-pass 20 Hz\"],[\"-12 dB\",\"-6 dB\",\"-3 dB\",\"-1 dB\",\"+1 dB\",\"+3 "
           "dB\",\"+6 dB\"],[\"Invert\"],[\"10 ms\"],[\"10 ms\"],[\"0 dBFS\"]],\"rangeMax\":" +
           rangeMax + "}";
}

// Six tools: the range row at y = 360, the lower field at (275, 370), the upper at (421, 370).
constexpr int kMinFieldTag = 45;
constexpr int kMaxFieldTag = 46;

// A companion that answers one byte at a time, slowly, never holds the editor (or a render
// that opens it) past the query's deadline: the query fails as for a companion that is not
// there, and the status line says so.
TEST_F(HostEditor, ATricklingCompanionIsGivenUpAtTheQuerysDeadline)
{
    startCompanion({"--fault", "slow", "--slow-piece", "1", "--slow-pause", "200"});
    const RunResult result = host({"editor", "--layout", path("layout.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = ReadTextFile(path("layout.json"));
    EXPECT_EQ(JsonField(layout, "height"), "240") << layout;
    EXPECT_EQ(JsonField(layout, "text", layout.find("\"status\"")),
              "\"Calvento DX app not installed?\"")
        << layout;
}

// Whatever is typed, each field keeps to its rules: NaN counts as no number, infinities and
// numbers past double's range meet the limits, and nothing shows an undefined conversion.
TEST_F(HostEditor, TypedTextsGiveBoundsWithinTheRules)
{
    struct Case
    {
        const char* typed;
        bool upper;
        const char* minShown;
        const char* maxShown;
    };
    // Host at 48000 Hz: the limit is 24000 Hz. Before typing: 100 to 20000 Hz.
    const std::string digits(400, '7');
    const Case cases[] = {
        {"nan", true, "100", "120"},
        {"nan", false, "0", "20000"},
        {"inf", true, "100", "24000"},
        {"-inf", false, "0", "20000"},
        {"1e400", true, "100", "24000"},
        {"-0", false, "0", "20000"},
        {digits.c_str(), true, "100", "24000"},
    };
    startCompanion();
    for (const Case& c : cases)
    {
        const std::string at = c.upper ? "421,370" : "275,370";
        const RunResult result =
            host({"editor", "--set", "minfr=0.000520833", "--set", "maxfr=0.104166667", "--event",
                  "type:" + at + ":" + c.typed, "--layout", path("layout.json")});
        ASSERT_EQ(result.exitCode, 0) << c.typed << ": " << result.err;
        const std::string layout = ReadTextFile(path("layout.json"));
        EXPECT_EQ(TextOfTag(layout, kMinFieldTag), std::string("\"") + c.minShown + "\"")
            << c.typed;
        EXPECT_EQ(TextOfTag(layout, kMaxFieldTag), std::string("\"") + c.maxShown + "\"")
            << c.typed;
    }
}

// A band the user set survives the window opening again, also where --png builds a second
// editor in a real window (Windows); it is brought within a lower range limit.
TEST_F(HostEditor, ASavedBandKeepsItsUpperEdgeWhenTheEditorOpensAgain)
{
    startCompanion();
    RunResult result = host({"editor", "--band", "100:5000", "--png", path("first.png"),
                             "--save-state", path("band.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    result = host({"state", "show", path("band.chunk")});
    EXPECT_NE(result.out.find("\"maxfr\": 0.026041666"), std::string::npos) << result.out;

    result = host({"editor", "--state", path("band.chunk"), "--png", path("again.png"), "--layout",
                   path("layout.json"), "--save-state", path("again.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = ReadTextFile(path("layout.json"));
    EXPECT_EQ(TextOfTag(layout, kMinFieldTag), "\"100\"") << layout;
    EXPECT_EQ(TextOfTag(layout, kMaxFieldTag), "\"5000\"") << layout;
    result = host({"state", "show", path("again.chunk")});
    EXPECT_NE(result.out.find("\"maxfr\": 0.026041666"), std::string::npos) << result.out;

    // At 8000 Hz the limit is 4000 Hz: the edge comes down to it.
    result = host({"editor", "--state", path("band.chunk"), "--rate", "8000", "--layout",
                   path("layout.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(TextOfTag(ReadTextFile(path("layout.json")), kMaxFieldTag), "\"4000\"");
}

// A companion reporting a range limit that holds no band: the band still works, up to half
// the sample rate.
TEST_F(HostEditor, ARangeLimitOfZeroStillLetsTheUserSetABand)
{
    startCompanionAnswering(ReferenceAnswer("0"));
    const RunResult result =
        host({"editor", "--band", "200:4000", "--layout", path("layout.json")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = ReadTextFile(path("layout.json"));
    EXPECT_EQ(TextOfTag(layout, kMinFieldTag), "\"200\"") << layout;
    EXPECT_EQ(TextOfTag(layout, kMaxFieldTag), "\"4000\"") << layout;
}

// A mono 32-bit float WAV of `frames` frames at 48000 Hz: a quiet ramp.
void WriteFloatWav(const std::string& path, std::uint32_t frames)
{
    std::ofstream file(path, std::ios::binary);
    auto u32 = [&file](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            file.put(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&file](std::uint16_t v)
    {
        file.put(static_cast<char>(v & 0xff));
        file.put(static_cast<char>(v >> 8));
    };
    file << "RIFF";
    u32(36 + frames * 4);
    file << "WAVEfmt ";
    u32(16);
    u16(3);
    u16(1);
    u32(48000);
    u32(48000 * 4);
    u16(4);
    u16(32);
    file << "data";
    u32(frames * 4);
    for (std::uint32_t i = 0; i < frames; ++i)
    {
        const float sample = 0.25f * static_cast<float>(i % 100) / 100.0f;
        file.write(reinterpret_cast<const char*>(&sample), sizeof sample);
    }
}

// A stored preset the companion does not offer: the window shows it as not offered and keeps
// it (a state saved after opening the window still holds it), and a render refuses it before
// any work.
TEST_F(HostEditor, AStoredPresetNotOfferedIsKeptAndRefused)
{
    startCompanion();
    RunResult result = host({"editor", "--set", "Men3=0.29", "--set", "Par3=1", "--layout",
                             path("layout.json"), "--save-state", path("preset.chunk")});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string layout = ReadTextFile(path("layout.json"));
    EXPECT_EQ(JsonField(layout, "preset", layout.find("\"Polarity\"")), "\"29 (not offered)\"");
    result = host({"state", "show", path("preset.chunk")});
    EXPECT_NE(result.out.find("\"Men3\": 0.29"), std::string::npos) << result.out;

    // Polarity has one preset; the stored index 29 is beyond it.
    WriteFloatWav(path("in.wav"), 4800);
    result = host({"render", path("in.wav"), path("out.wav"), "--state", path("preset.chunk"),
                   "--report", path("report.json")});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(
        result.err.find("tool 3 has preset 29 (Men3), but the companion offers only preset 0"),
        std::string::npos)
        << result.err;
    EXPECT_FALSE(fs::exists(path("out.wav")));
    const std::string report = ReadTextFile(path("report.json"));
    EXPECT_NE(report.find("\"error\": \"tool 3 has preset 29"), std::string::npos) << report;
}

} // namespace
} // namespace calvento::test
