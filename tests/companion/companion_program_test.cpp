// The reference-companion program itself, started as a child process and spoken to over the
// loopback on an ephemeral port.

#include "tests/companion/LoopbackClient.h"
#include "tests/support/ChildProcess.h"

#include "companion/CompanionAnswer.h"
#include "companion/CompanionDsp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

namespace fs = std::filesystem;
using test::ChildProcess;
using test::exchangeWith;
using test::LoopbackReply;
using namespace std::chrono_literals;

// Programs under Wine take a while to start.
constexpr auto kStartLimit = 60s;
// Bounds the wait for the child to end by itself, so that a program that hangs fails the test
// instead of blocking the run.
constexpr auto kExitLimit = 30s;

std::string fileText(const fs::path& path)
{
    // Binary mode keeps the bytes as they are on disk; text mode would translate line ends on
    // Windows. A file that cannot be opened reads as an empty string, so a missing file shows up
    // as a failed comparison.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeText(const fs::path& path, const std::string& bytes)
{
    // Truncation matters because tests write the same path again: a shorter file must not keep the
    // tail of a longer one.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The exchange file as a plug-in writes it: mono 32-bit float, plain 44-byte header.
std::string plainWav(std::uint32_t rate, const std::vector<float>& samples)
{
    // Lowest byte first, whatever the host's byte order: 48000 is 0xBB80 and becomes 80 BB 00 00.
    auto u32 = [](std::uint32_t v)
    {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i)
            b[static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return b;
    };
    auto u16 = [](std::uint16_t v) {
        return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    };
    // The size after RIFF leaves out the 8 bytes of its own tag and size field, hence 36 +
    // dataBytes. Two samples make 8 data bytes, 44 in that field and a file of 52 bytes.
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * 4);
    // Format 3 is IEEE float, followed by one channel, the rate, the bytes per second, 4 bytes per
    // frame and 32 bits per sample. The tests rely on these fixed offsets when they cut off 44
    // bytes or look at a single header byte.
    std::string bytes = "RIFF" + u32(36 + dataBytes) + "WAVEfmt " + u32(16) + u16(3) + u16(1) +
                        u32(rate) + u32(rate * 4) + u16(4) + u16(32) + "data" + u32(dataBytes);
    std::string data(dataBytes, '\0');
    if (dataBytes > 0)
        std::memcpy(data.data(), samples.data(), dataBytes);
    return bytes + data;
}

std::vector<float> samplesOf(const std::string& bytes)
{
    // Expects at least the 44 header bytes, since the subtraction is unsigned. A file of 52 bytes
    // gives 2 samples.
    std::vector<float> samples((bytes.size() - 44) / 4);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 4);
    return samples;
}

// Doubles backslashes, which the request's grammar reads as escapes: C:\a is sent as C:\\a. Quotes
// are passed through as they are, so a path given here must not contain one.
std::string escaped(const std::string& path)
{
    std::string text;
    for (char c : path)
        text += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return text;
}

// The tools and presets are ready comma-separated lists without brackets. The uneven blanks belong
// to the grammar: ParseRequest refuses a blank before rangeLow, for instance, so tidying this text
// would turn the requests into invalid ones.
std::string processRequest(const std::string& tools, const std::string& presets, long low,
                           long high, const fs::path& input)
{
    return "{request:\"process\", tools:[" + tools + "], presets: [" + presets +
           "],rangeLow: " + std::to_string(low) + ", rangeHigh: " + std::to_string(high) +
           ", input: \"" + escaped(input.string()) + "\"}\n";
}

const std::string kParametersQuery = "{request:\"parameters\"}\n";

// Composed by the same function and from the same capabilities that are linked into this test.
// Comparing with it shows that the program delivers the answer complete and unchanged; it does not
// pin down the wording of the answer.
std::string referenceAnswer()
{
    std::string answer;
    std::string error;
    ComposeParametersAnswer(ReferenceCapabilities(), answer, error);
    return answer;
}

// Gives each test a profile folder of its own and one child process. The child is not started in
// SetUp, because the tests choose its options and some start it several times.
class CompanionProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::random_device random;
        // The random number together with the test's name keeps test processes that run side by
        // side out of each other's folders.
        mRoot = fs::temp_directory_path() /
                ("calvento-companion-program-" + std::to_string(random()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        mProfile = mRoot / "profile";
        mFolder = mProfile / "Calvento DX";
        // Creates the profile folder but not mFolder inside it: the program makes that one when it
        // starts, which the first test checks.
        fs::create_directories(mProfile);
    }

    void TearDown() override
    {
        // The child goes first, so that it no longer uses files under the folder being removed.
        // The error code keeps a failed removal from throwing out of the tear-down.
        mChild.kill();
        std::error_code ignored;
        fs::remove_all(mRoot, ignored);
    }

    // Starts the program on an ephemeral port with the test's profile folder and waits for
    // its ready line.
    void start(std::vector<std::string> options = {})
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // The number picked is known only from the ready line read below.
        std::vector<std::string> arguments = {"--port", "0", "--profile", mProfile.string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        ASSERT_TRUE(mChild.start(REFERENCE_COMPANION, arguments));
        const std::string line =
            mChild.waitForLine("reference-companion: listening on", kStartLimit);
        ASSERT_FALSE(line.empty()) << mChild.output();
        const std::size_t at = line.find("127.0.0.1:");
        ASSERT_NE(at, std::string::npos) << line;
        mPort = static_cast<std::uint16_t>(std::strtoul(line.c_str() + at + 10, nullptr, 10));
        ASSERT_NE(mPort, 0) << line;
        // True if the ready line also names the IPv6 loopback with the same port. Hosts without
        // IPv6 leave it false, and the test then skips that half.
        mIpv6 = line.find("[::1]:" + std::to_string(mPort)) != std::string::npos;
    }

    LoopbackReply ask(const std::string& request, std::uint32_t timeoutMs = 20000)
    {
        return exchangeWith("127.0.0.1", mPort, request, timeoutMs);
    }

    // Needs start() to have run, as the program creates the folder. The path is the same for each
    // call, so a new call replaces the earlier file and a path kept from before stays valid.
    fs::path exchangeFile(const std::vector<float>& samples, std::uint32_t rate = 48000)
    {
        const fs::path file = mFolder / "Calvento_interface_0.wav";
        writeText(file, plainWav(rate, samples));
        return file;
    }

    fs::path mRoot;
    fs::path mProfile;
    fs::path mFolder;
    ChildProcess mChild;
    std::uint16_t mPort = 0;
    bool mIpv6 = false;
};

TEST_F(CompanionProgram, AnswersTheParametersQueryOnEachLoopbackAddress)
{
    start();
    EXPECT_TRUE(fs::is_directory(mFolder)); // made at start
    const LoopbackReply v4 = ask(kParametersQuery);
    EXPECT_TRUE(v4.closed);
    EXPECT_EQ(v4.bytes, referenceAnswer());
    if (mIpv6)
    {
        const LoopbackReply v6 = exchangeWith("::1", mPort, kParametersQuery);
        EXPECT_TRUE(v6.closed);
        EXPECT_EQ(v6.bytes, referenceAnswer());
    }
}

// Runs the same DSP code in the test and in the program and asks for equal floats, not close ones.
// A difference therefore points to the way the request, the file or the samples were carried, not
// to the DSP itself.
TEST_F(CompanionProgram, ProcessesTheExchangeFileAsItsOwnDspDoes)
{
    start();
    std::vector<float> input(4800);
    // Two tones, at about 382 Hz and 6875 Hz for 48 kHz, on an offset of 0.05. The band of 2000 to
    // 9000 Hz below holds just the upper tone, and the offset gives DC removal something to
    // remove.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = static_cast<float>(0.3 * std::sin(0.05 * static_cast<double>(i)) +
                                      0.2 * std::sin(0.9 * static_cast<double>(i)) + 0.05);
    struct Case
    {
        const char* tools;
        const char* presets;
        long low;
        long high;
    };
    // In order: six tools on the full range, two tools on it, one tool on a band, and no tool
    // switched on. The last two send lists shorter than the six tools on offer, which is allowed.
    const Case cases[] = {
        {"true,true,true,true,true,true", "0,1,0,2,0,2", 0, 24000},
        {"false,true,false,false,false,true", "0,6,0,0,0,4", 0, 24000},
        {"false,false,true", "0,0,0", 2000, 9000},
        {"false", "0", 0, 24000},
    };
    for (const Case& c : cases)
    {
        // Written anew for each case, because the program replaces the samples in this same file.
        const fs::path file = exchangeFile(input);
        const LoopbackReply reply = ask(processRequest(c.tools, c.presets, c.low, c.high, file));
        EXPECT_EQ(reply.bytes, ProcessDoneAnswer(input.size())) << c.tools;

        // The expected settings come from parsing the very text that was sent, so the cases need
        // no second, hand-written form of them.
        const ParsedRequest parsed =
            ParseRequest(processRequest(c.tools, c.presets, c.low, c.high, file));
        ASSERT_EQ(parsed.kind, RequestKind::Process);
        std::vector<float> expected = input;
        ASSERT_TRUE(ProcessSamples(expected, 48000.0, parsed.process.settings).empty());
        const std::string written = fileText(file);
        // The header is compared apart from the samples, so that a wrong size or rate field is
        // reported as such.
        EXPECT_EQ(written.substr(0, 44), plainWav(48000, expected).substr(0, 44));
        EXPECT_EQ(samplesOf(written), expected) << c.tools;
    }
}

TEST_F(CompanionProgram, ServesAnotherConnectionWhileOneIsStillSending)
{
    start();
    // The idle connection is accepted first; a server serving one connection at a time
    // would keep the query below waiting for the request time-out (30 s by default).
    test::IdleConnection idle("127.0.0.1", mPort);
    ASSERT_TRUE(idle.connected());
    // The limit of 10 s lies well below the default time-out, so a server that waits for the idle
    // connection fails here rather than passing late.
    const LoopbackReply reply = ask(kParametersQuery, 10000);
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, referenceAnswer());
}

TEST_F(CompanionProgram, RefusesByClosingWithoutAnAnswerAndSaysWhyInItsLog)
{
    // The short time-out is for the unfinished request at the end; the requests before it are
    // refused for what they contain.
    start({"--request-timeout", "300"});
    const fs::path file = exchangeFile({0.5f, 0.25f});
    const std::string before = fileText(file);
    const fs::path outside = mRoot / "Calvento_interface_0.wav";
    // The same bytes and file name as inside the folder, so that the location is what gets this
    // input refused.
    writeText(outside, before);

    struct Case
    {
        std::string request;
        const char* logged;
    };
    // The log counts tools from 1 but presets from 0: in "false,true" with "0,9" the second entry
    // is tool 2, and its preset 9 lies beyond 0 to 6.
    const Case cases[] = {
        {"GET / HTTP/1.0\r\n\r\n", "unknown request"},
        {std::string(kMaxRequestBytes + 100, '{'), "the request is longer than 8192 bytes"},
        {processRequest("true", "0", 0, 24000, outside),
         "the input is not in the Calvento DX folder of the user's profile"},
        {processRequest("false,true", "0,9", 0, 24000, file),
         "tool 2 (Gain) has no preset 9 (its presets are numbered 0 to 6)"},
        {processRequest("false,false,false,false,false,false,true", "0,0,0,0,0,0,1", 0, 24000,
                        file),
         "tool 7 is switched on but not offered (it offers 6)"},
    };
    for (const Case& c : cases)
    {
        const LoopbackReply reply = ask(c.request);
        EXPECT_TRUE(reply.connected) << c.logged;
        EXPECT_TRUE(reply.closed) << c.logged;
        EXPECT_EQ(reply.bytes, "") << c.logged;
        // Waits for the line instead of searching the output once, because it may reach the test
        // after the connection has closed.
        EXPECT_FALSE(
            mChild.waitForLine(std::string("refused a request: ") + c.logged, kStartLimit).empty())
            << mChild.output();
    }
    // Looked at after the whole list of cases: a refused request must leave its input as it was.
    EXPECT_EQ(fileText(file), before);
    EXPECT_EQ(fileText(outside), before);

    // A client that never closes its sending side is refused once the time is up.
    const LoopbackReply unfinished =
        exchangeWith("127.0.0.1", mPort, kParametersQuery, 20000, false);
    // The query's text was complete, yet it is refused: a request ends when the client closes its
    // sending side, not at the line end.
    EXPECT_TRUE(unfinished.closed);
    EXPECT_EQ(unfinished.bytes, "");
    EXPECT_FALSE(mChild.waitForLine("did not end within 300 ms", kStartLimit).empty())
        << mChild.output();

    // Refusals must not cost the program its ability to serve the next client.
    EXPECT_EQ(ask(kParametersQuery).bytes, referenceAnswer());
}

// Idle clients and clients that stalled half-way through their request never keep a new one
// waiting: beyond the limit the one that came first is dropped, and the query is answered at
// once.
TEST_F(CompanionProgram, IdleAndStalledConnectionsNeverKeepANewRequestWaiting)
{
    start();
    std::vector<std::unique_ptr<test::IdleConnection>> waiting;
    // Two kinds of waiting client: 200 that send nothing and 64 that stop after the first bytes of
    // a request. A limit that looked at silent connections alone would miss the second kind.
    for (int i = 0; i < 200; ++i)
    {
        waiting.push_back(std::make_unique<test::IdleConnection>("127.0.0.1", mPort));
        ASSERT_TRUE(waiting.back()->connected()) << i;
    }
    for (int i = 0; i < 64; ++i)
    {
        waiting.push_back(std::make_unique<test::IdleConnection>("127.0.0.1", mPort));
        ASSERT_TRUE(waiting.back()->send("{request:")) << i;
    }
    // This local hides the fixture's start() for the rest of the test.
    const auto start = std::chrono::steady_clock::now();
    const LoopbackReply reply = ask(kParametersQuery, 4000);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(reply.closed);
    EXPECT_EQ(reply.bytes, referenceAnswer());
    // Far below the plug-in's bounded wait for the query; the figure is for the record.
    EXPECT_LT(took, std::chrono::seconds(4));
    std::printf("query answered after %lld ms beside 264 waiting connections\n",
                static_cast<long long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // Shows that the limit on waiting connections was really reached; without this line the quick
    // answer could have come from a server that simply held them all.
    EXPECT_FALSE(
        mChild.waitForLine("dropped a connection that had not sent its request", kStartLimit)
            .empty())
        << mChild.output();
}

TEST_F(CompanionProgram, ConnectionFaultsCloseHoldOrTrickle)
{
    {
        // Each block runs a fresh child, since faults are set on the command line. The earlier
        // child is killed before the next one starts; the last is left to TearDown.
        start({"--fault", "close"});
        const LoopbackReply reply = ask(kParametersQuery);
        EXPECT_TRUE(reply.connected);
        EXPECT_TRUE(reply.closed);
        EXPECT_EQ(reply.bytes, "");
        mChild.kill();
    }
    {
        start({"--fault", "silent"});
        const fs::path file = exchangeFile({0.5f});
        const std::string before = fileText(file);
        // The client gives up after 1 s. A valid process request is used so that the unchanged
        // file shows that holding the connection also means not processing.
        const LoopbackReply reply = ask(processRequest("true", "0", 0, 24000, file), 1000);
        EXPECT_TRUE(reply.connected);
        EXPECT_FALSE(reply.closed); // still held when the client gave up
        EXPECT_EQ(reply.bytes, "");
        EXPECT_EQ(fileText(file), before);
        mChild.kill();
    }
    {
        start({"--fault", "slow", "--slow-piece", "40", "--slow-pause", "30"});
        const LoopbackReply reply = ask(kParametersQuery);
        EXPECT_TRUE(reply.closed);
        EXPECT_EQ(reply.bytes, referenceAnswer());
        // A lower bound, because TCP may join neighbouring pieces into one read.
        EXPECT_GT(reply.pieces, 3);
    }
}

TEST_F(CompanionProgram, FileFaultsAndAReplacedParametersAnswer)
{
    const fs::path answer = mRoot / "answer.txt";
    // Served exactly as it stands in the file, even though the program would not compose such an
    // answer itself.
    const std::string bytes = "{\"version\":\"9\",\"tools\":[\"X\"]}"; // no presets, no line end
    writeText(answer, bytes);
    // Faults add up: short-frame changes the file while slow changes the sending, and both apply
    // in this one run.
    start({"--fault", "short-frame", "--fault", "slow", "--slow-pause", "0", "--parameters-answer",
           answer.string()});
    EXPECT_EQ(ask(kParametersQuery).bytes, bytes);

    const fs::path file = exchangeFile({0.5f, 0.5f, 0.5f});
    // Three frames go in and one is lost, so the answer and the file must agree on two.
    EXPECT_EQ(ask(processRequest("false", "0", 0, 24000, file)).bytes, ProcessDoneAnswer(2));
    EXPECT_EQ(fileText(file), plainWav(48000, {0.5f, 0.5f}));
    mChild.kill();

    start({"--fault", "wrong-header"});
    exchangeFile({0.5f});
    EXPECT_EQ(ask(processRequest("false", "0", 0, 24000, file)).bytes, ProcessDoneAnswer(1));
    // Byte 22 is the low byte of the channel count: 2 where the plain header has 1. The answer
    // still reports the one frame.
    EXPECT_EQ(fileText(file)[22], 2);
}

TEST_F(CompanionProgram, StopsAfterTheGivenNumberOfConnections)
{
    start({"--stop-after", "2"});
    EXPECT_EQ(ask(kParametersQuery).bytes, referenceAnswer());
    // A refused request counts as a connection too, so this is the second one and ends the
    // program.
    const LoopbackReply refused = ask("nonsense");
    EXPECT_TRUE(refused.closed);
    EXPECT_EQ(refused.bytes, "");
    EXPECT_EQ(mChild.wait(kExitLimit), 0) << mChild.output();
    EXPECT_NE(mChild.output().find("reference-companion: stopped"), std::string::npos);
}

TEST_F(CompanionProgram, StopsCleanlyWhenAskedToWhileAConnectionIsHeld)
{
    start({"--fault", "silent"});
    // Where the platform has no such request the test is skipped, not failed. Elsewhere exit code
    // 0 tells an orderly stop from being killed by the signal.
    if (!mChild.requestStop())
        GTEST_SKIP() << "no stop request to send on this platform";
    EXPECT_EQ(mChild.wait(kExitLimit), 0) << mChild.output();
}

TEST_F(CompanionProgram, CommandLineErrorsAndHelp)
{
    struct Case
    {
        std::vector<std::string> arguments;
        int exitCode;
        const char* shown;
    };
    // Exit code 0 is for help, 2 for a command line that cannot be understood, and 1 for one that
    // is understood but cannot be carried out. 70000 is above 65535, the highest port number.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: reference-companion"},
        {{"--bogus", "1"}, 2, "unknown option"},
        {{"--port"}, 2, "missing value"},
        {{"--port", "70000"}, 2, "--port takes"},
        {{"--fault", "loud"}, 2, "unknown fault"},
        {{"--parameters-answer", (mRoot / "missing.txt").string()}, 1, "cannot read"},
    };
    for (const Case& c : cases)
    {
        ChildProcess child;
        ASSERT_TRUE(child.start(REFERENCE_COMPANION, c.arguments));
        EXPECT_EQ(child.wait(kExitLimit), c.exitCode) << c.arguments[0];
        EXPECT_NE(child.output().find(c.shown), std::string::npos) << child.output();
    }

    // A port already taken.
    start();
    ChildProcess second;
    ASSERT_TRUE(second.start(REFERENCE_COMPANION,
                             {"--port", std::to_string(mPort), "--profile", mProfile.string()}));
    // The taken port gives 1, like the unreadable answer file above: the command line itself was
    // correct.
    EXPECT_EQ(second.wait(kExitLimit), 1);
    EXPECT_NE(second.output().find("cannot listen"), std::string::npos) << second.output();
}

} // namespace
} // namespace calvento::companion
