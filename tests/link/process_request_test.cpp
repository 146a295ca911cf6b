/*
 * Checks the text of the process request and the exchange that carries it to the companion. The
 * fixture tests set normalized values on a real parameter model, compose a request from its
 * present state and look for exact fragments, so spacing and commas are part of what is tested.
 * The exchange tests send a request through a CompanionLink to a scripted TestPeer and check the
 * status code and, where asked for, the flag that says whether the companion is done with the
 * file. String replacement and the answer wait are checked as plain functions.
 */
#include "plugin/link/ProcessRequest.h"

#include "host/driver/HostController.h"
#include "platform/net/SocketApi.h"
#include "plugin/parameters/DemoDelay_Parameters.h"
#include "plugin/protocol/ParameterIds.h"
#include "plugin/protocol/StatusCodes.h"
#include "tests/support/TestPeer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace calvento;

namespace
{

// The model is given back through its own Release() instead of delete. unique_ptr calls the
// deleter for a non-null pointer alone, so a failed Create() needs no check here.
struct ReleaseModel
{
    void operator()(AAX_CEffectParameters* model) const { model->Release(); }
};

// The real parameter model behind a host that applies values at once, so that values are
// held in single precision as the host holds them.
class ProcessRequestTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may use the model
    // without a null check.
    void SetUp() override
    {
        model.reset(DemoDelay_Parameters::Create());
        ASSERT_NE(model, nullptr);
        host.attach(model.get());
        ASSERT_EQ(model->Initialize(&host, &host), AAX_SUCCESS);
    }

    // A failed ASSERT leaves this helper but not the calling test, which runs on with the failure
    // recorded. The id in the message tells which parameter was refused.
    void Set(const char* id, double value)
    {
        ASSERT_EQ(model->SetParameterNormalizedValue(id, value), AAX_SUCCESS) << id;
    }

    // Composes afresh from the model at each call, so a test can change a parameter and compose
    // again. The defaults serve tests that look at neither the band nor the path.
    ProcessRequest Compose(float rate = 44100.0f, const std::string& path = "/x.wav")
    {
        return ComposeProcessRequest(*model, rate, path);
    }

    // Declared before the model because members are destroyed in reverse order: the model is
    // released while the host it was initialized with still exists.
    calvento::host::HostController host;
    std::unique_ptr<AAX_CEffectParameters, ReleaseModel> model;
};

const char kExamplePath[] = "C:\\Users\\me\\Calvento DX\\Calvento_interface_0.wav";
// As bytes, the path holds single backslashes and the request holds them doubled; the C++ literals
// double each of them once more. The uneven spaces and the final newline belong to the expected
// text. rangeHigh is half the sample rate, 44100 / 2 = 22050, since the band switch is off in this
// example.
const char kExampleRequest[] =
    "{request:\"process\", tools:[true,false], presets: [3,0],rangeLow: 0, rangeHigh: 22050, "
    "input: \"C:\\\\Users\\\\me\\\\Calvento DX\\\\Calvento_interface_0.wav\"}\n";

} // namespace

// Far beyond what these exchanges take; only a test that hangs would reach it.
constexpr std::chrono::milliseconds kWait{60000};

TEST_F(ProcessRequestTest, ExampleRequestReachesThePeerByteForByte)
{
    // Counts and preset numbers are stored as hundredths: 0.02 gives two tools and 0.03 gives
    // preset 3. Par1 and Par2 are the switches of tools one and two.
    Set("NTools", 0.02);
    Set("Par1", 1.0);
    Set("Men1", 0.03);
    Set("Par2", 0.0);
    Set("Men2", 0.0);
    Set("chkfr", 0.0);
    const ProcessRequest request = Compose(44100.0f, kExamplePath);
    EXPECT_EQ(request.text, kExampleRequest);
    EXPECT_EQ(request.toolCount, 2);

    test::PeerScript script;
    script.pieces = {"ok"};
    test::TestPeer peer(script);
    ASSERT_TRUE(peer.listening());
    // Kept in a named string declared before the link, so that the pointer from c_str() stays
    // valid for as long as the link exists.
    const std::string service = peer.service();
    CompanionLink link({"localhost", service.c_str()}, net::PlatformSocketApi());
    EXPECT_EQ(SendProcessRequest(link, request.text, kWait), 0);
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0], kExampleRequest);
}

TEST_F(ProcessRequestTest, NoToolsSendsTheSwitchAndPresetOfToolOne)
{
    // With a count of zero the lists still hold one entry, that of tool one, and toolCount is what
    // reports zero. The text is therefore the same for NTools 0.0 and 0.01, and the switch of tool
    // two, although on, appears in neither.
    Set("NTools", 0.0);
    EXPECT_NE(Compose().text.find("tools:[false], presets: [0],"), std::string::npos);
    EXPECT_EQ(Compose().toolCount, 0);

    Set("Par1", 1.0);
    Set("Men1", 0.07);
    Set("Par2", 1.0);
    EXPECT_NE(Compose().text.find("tools:[true], presets: [7],"), std::string::npos);
    Set("NTools", 0.01);
    EXPECT_NE(Compose().text.find("tools:[true], presets: [7],"), std::string::npos);
}

TEST_F(ProcessRequestTest, ThreeToolsStoredInSinglePrecisionAreThree)
{
    // The nearest single-precision value to 0.03 is about 0.0299999993, which times 100 is
    // 2.99999993. Truncating would give two tools, so the count has to be rounded. The assertion
    // on the stored value keeps the test meaningful: it fails if the model no longer holds the
    // value just below 0.03.
    Set("NTools", 0.03);
    double stored = 0.0;
    ASSERT_EQ(model->GetParameterNormalizedValue("NTools", &stored), AAX_SUCCESS);
    ASSERT_LT(stored * 100.0, 3.0) << "held just below 0.03";
    const ProcessRequest request = Compose();
    EXPECT_EQ(request.toolCount, 3);
    EXPECT_NE(request.text.find("tools:[false,false,false], presets: [0,0,0],"), std::string::npos);
}

TEST_F(ProcessRequestTest, PresetNumbersRoundForEveryToolIncludingTheLast)
{
    Set("NTools", 0.03);
    // 0.29 is also held just below its decimal value, so truncation would send 28 where 29 is
    // expected. Setting all three tools shows that the last entry of the list is rounded like the
    // others.
    for (const char* id : {"Men1", "Men2", "Men3"})
        Set(id, 0.29);
    Set("Par2", 1.0);
    EXPECT_NE(Compose().text.find("tools:[false,true,false], presets: [29,29,29],"),
              std::string::npos);
}

TEST_F(ProcessRequestTest, SwitchAtExactlyOneHalfIsOff)
{
    // 0.5 is exact in single precision, so this really tests the boundary: a tool switch must be
    // above one half to be on. The band switch differs and is already on at one half.
    Set("NTools", 0.02);
    Set("Par1", 0.5);
    Set("Par2", 0.5);
    EXPECT_NE(Compose().text.find("tools:[false,false]"), std::string::npos);
}

TEST_F(ProcessRequestTest, FrequencyBand)
{
    // Band edges are fractions of 192000 Hz: 0.1 gives 19200 and 0.5 gives 96000. While the band
    // switch is off these stored edges are ignored, and the request carries 0 to half the sample
    // rate. While it is on, an upper edge above half the rate is sent as stored, as 96000 at a
    // rate of 48000 shows.
    Set("minfr", 0.1);
    Set("maxfr", 0.5);

    Set("chkfr", 0.3);
    EXPECT_NE(Compose(48000.0f).text.find(",rangeLow: 0, rangeHigh: 24000, "), std::string::npos);
    Set("chkfr", 0.0);
    EXPECT_NE(Compose(44100.0f).text.find(",rangeLow: 0, rangeHigh: 22050, "), std::string::npos);
    EXPECT_NE(Compose(22050.0f).text.find(",rangeLow: 0, rangeHigh: 11025, "), std::string::npos)
        << "half of an odd rate is truncated";

    Set("chkfr", 1.0);
    EXPECT_NE(Compose(48000.0f).text.find(",rangeLow: 19200, rangeHigh: 96000, "),
              std::string::npos);
    Set("chkfr", 0.5);
    EXPECT_NE(Compose(48000.0f).text.find(",rangeLow: 19200, rangeHigh: 96000, "),
              std::string::npos)
        << "the band switch is on at exactly one half";
}

// A stored band narrower than 20 Hz or upside down is healed: the upper edge becomes half the
// sample rate, and no request carries rangeHigh below rangeLow.
TEST_F(ProcessRequestTest, ABandUpsideDownIsHealed)
{
    struct Case
    {
        double low, high; // hertz
        const char* sent;
    };
    // At 48000 Hz, half the rate is 24000. A gap of 10 Hz is healed, while a gap of exactly 20 Hz
    // is kept. In the last case the upper edge becomes 24000, which is still below the lower edge
    // of 30000, so the lower edge is brought down to 24000 - 20 = 23980.
    const Case cases[] = {
        {5000, 4000, ",rangeLow: 5000, rangeHigh: 24000, "},
        {5000, 5010, ",rangeLow: 5000, rangeHigh: 24000, "},
        {5000, 5020, ",rangeLow: 5000, rangeHigh: 5020, "},
        {30000, 100, ",rangeLow: 23980, rangeHigh: 24000, "},
    };
    Set("chkfr", 1.0);
    for (const Case& c : cases)
    {
        // Quotients such as 5000 / 192000 have no exact binary form, so the cases also show that
        // the whole hertz come back from the stored values.
        Set("minfr", c.low / 192000.0);
        Set("maxfr", c.high / 192000.0);
        EXPECT_NE(Compose(48000.0f).text.find(c.sent), std::string::npos)
            << c.low << ".." << c.high << ": " << Compose(48000.0f).text;
    }
}

TEST_F(ProcessRequestTest, MoreThanTwentyToolsAreTwenty)
{
    // 0.25 asks for 25 tools and the request stops at 20. Odd tools are on and each tool's preset
    // is its own number, so a missing, repeated or misplaced entry changes the expected lists.
    Set("NTools", 0.25);
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        Set(ToolSwitchId(tool), tool % 2 ? 1.0 : 0.0);
        Set(ToolPresetId(tool), tool / 100.0);
    }
    const ProcessRequest request = Compose();
    EXPECT_EQ(request.toolCount, 20);
    std::string switches, presets;
    for (int tool = 1; tool <= kToolCount; ++tool)
    {
        // The last entry is followed by the closing bracket instead of a comma, so the search also
        // proves that no further tool follows.
        const char* end = tool == kToolCount ? "]" : ",";
        switches += std::string(tool % 2 ? "true" : "false") + end;
        presets += std::to_string(tool) + end;
    }
    EXPECT_NE(request.text.find("tools:[" + switches + ", presets: [" + presets + ",rangeLow"),
              std::string::npos)
        << request.text;
}

// The case with a backslash directly before a quote fixes the order of escaping. Backslashes
// doubled first and quotes escaped second give three backslashes before the quote; the other way
// round, the backslash added for the quote would be doubled too, giving four.
TEST_F(ProcessRequestTest, PathIsEscapedOnlyInsideTheRequest)
{
    const struct
    {
        std::string path;
        std::string sent;
    } cases[] = {
        {"/home/me/Calvento DX/Calvento_interface_0.wav",
         "/home/me/Calvento DX/Calvento_interface_0.wav"},
        {"a\\b", "a\\\\b"},
        {"\\\\server\\share\\x\\", "\\\\\\\\server\\\\share\\\\x\\\\"},
        {"/home/say \"hi\"/x.wav", "/home/say \\\"hi\\\"/x.wav"},
        {"back\\\"quote", "back\\\\\\\"quote"},
    };
    for (const auto& c : cases)
    {
        const std::string text = Compose(44100.0f, c.path).text;
        const std::string tail = "input: \"" + c.sent + "\"}\n";
        // Without this check a text shorter than the tail would make the unsigned subtraction
        // wrap, and substr would throw. Comparing from the end also shows that nothing follows the
        // path but the closing characters.
        ASSERT_GE(text.size(), tail.size());
        EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << c.path;
    }

    // n backslashes become 2n, however many there are.
    for (int n : {0, 1, 7, 300})
    {
        // The rest of the request contains no backslash, so the count over the whole text is that
        // of the path alone: 7 become 14 and 300 become 600.
        const std::string text =
            Compose(44100.0f, std::string(static_cast<std::size_t>(n), '\\')).text;
        EXPECT_EQ(std::count(text.begin(), text.end(), '\\'), 2 * n) << n;
    }
}

TEST_F(ProcessRequestTest, LongPathsAreSentWhole)
{
    const std::string path = "C:\\" + std::string(2000, 'd') + "\\Calvento DX\\x.wav";
    const std::string text = Compose(44100.0f, path).text;
    EXPECT_NE(
        text.find("input: \"C:\\\\" + std::string(2000, 'd') + "\\\\Calvento DX\\\\x.wav\"}\n"),
        std::string::npos);
}

// The search goes on after each replacement. In "aaa" the first two letters become "x" and the
// single one left does not match, giving "xa". An empty search string leaves the input as it is,
// since it would otherwise match at each position.
TEST(ReplaceAll, ReplacesLeftToRightInTheInputOnly)
{
    EXPECT_EQ(ReplaceAll("a\\b\\c", "\\", "\\\\"), "a\\\\b\\\\c");
    EXPECT_EQ(ReplaceAll("aaa", "aa", "x"), "xa");
    EXPECT_EQ(ReplaceAll("aXa", "a", "aa"), "aaXaa") << "replacements are not searched again";
    EXPECT_EQ(ReplaceAll("none here", "\\", "\\\\"), "none here");
    EXPECT_EQ(ReplaceAll("", "\\", "\\\\"), "");
    EXPECT_EQ(ReplaceAll("keep", "", "x"), "keep");
    const std::string longText(1000, '\\');
    EXPECT_EQ(ReplaceAll(longText, "\\", "\\\\"), std::string(2000, '\\')) << "no 256-byte limit";
}

TEST(SendProcessRequest, MapsTheExchangeToRenderCodes)
{
    const std::string request = "{request:\"process\"}\n";
    // The peer is destroyed at the end of the inner block, so the service name it leaves behind
    // leads to no listener and the connection fails.
    std::string closedService;
    {
        test::TestPeer gone(test::PeerScript{});
        closedService = gone.service();
    }
    CompanionLink nobody({"localhost", closedService.c_str()}, net::PlatformSocketApi());
    EXPECT_EQ(SendProcessRequest(nobody, request, kWait), kStatusProcessConnect);

    // The default script sends nothing and closes. An end of the connection before the first byte
    // counts as a failed receive, not as an empty answer.
    test::TestPeer silent(test::PeerScript{});
    const std::string silentService = silent.service();
    CompanionLink quiet({"localhost", silentService.c_str()}, net::PlatformSocketApi());
    EXPECT_EQ(SendProcessRequest(quiet, request, kWait), kStatusProcessReceive);
}

// Whether the end of the exchange shows that the companion is done with the file: only then
// may the render's exchange file be reused.
TEST(SendProcessRequest, TellsWhetherTheCompanionIsDoneWithTheFile)
{
    const std::string request = "{request:\"process\"}\n";
    struct Case
    {
        test::PeerScript script;
        int status;
        bool done;
        const char* what;
    };
    test::PeerScript answered;
    answered.pieces = {"{\"result\":\"done\"}"};
    test::PeerScript reset;
    reset.pieces = {"{"};
    reset.pause = std::chrono::milliseconds(200);
    reset.ending = test::PeerScript::Ending::Reset;
    // The second and third cases return the same status but differ in the flag, so a caller cannot
    // work out from the status whether the file may be reused.
    const std::vector<Case> cases = {
        {answered, 0, true, "answered and closed"},
        {test::PeerScript{}, kStatusProcessReceive, true, "closed without a byte"},
        {reset, kStatusProcessReceive, false, "the connection broke after a byte"},
    };
    for (const Case& c : cases)
    {
        test::TestPeer peer(c.script);
        const std::string service = peer.service();
        CompanionLink link({"localhost", service.c_str()}, net::PlatformSocketApi());
        // Starts as the opposite of the expected value, so a call that leaves the flag untouched
        // fails the test.
        bool done = !c.done;
        EXPECT_EQ(SendProcessRequest(link, request, kWait, &done), c.status) << c.what;
        EXPECT_EQ(done, c.done) << c.what;
    }

    std::string closedService;
    {
        test::TestPeer gone(test::PeerScript{});
        closedService = gone.service();
    }
    CompanionLink nobody({"localhost", closedService.c_str()}, net::PlatformSocketApi());
    bool done = false;
    EXPECT_EQ(SendProcessRequest(nobody, request, kWait, &done), kStatusProcessConnect);
    EXPECT_TRUE(done) << "the request never reached a companion";
}

// A companion that holds the connection without closing it (silent, or trickling a byte now
// and then) ends the render's wait at the deadline, and the file counts as still in its hands.
TEST(SendProcessRequest, EndsAtTheDeadlineWhateverTheCompanionSends)
{
    const std::string request = "{request:\"process\"}\n";
    test::PeerScript silent;
    silent.ending = test::PeerScript::Ending::Hold;
    test::PeerScript trickling;
    // A hundred bytes 50 ms apart last about five seconds, so the 300 ms deadline falls while
    // bytes are still arriving. Bytes received so far do not turn the result into a success.
    trickling.pieces = std::vector<std::string>(100, "x");
    trickling.pause = std::chrono::milliseconds(50);
    trickling.ending = test::PeerScript::Ending::Hold;
    for (const test::PeerScript& script : {silent, trickling})
    {
        test::TestPeer peer(script);
        const std::string service = peer.service();
        CompanionLink link({"localhost", service.c_str()}, net::PlatformSocketApi());
        bool done = true;
        EXPECT_EQ(SendProcessRequest(link, request, std::chrono::milliseconds(300), &done),
                  kStatusProcessReceive);
        EXPECT_FALSE(done) << "the companion may still write the file";
        peer.stop();
    }
}

TEST(ProcessAnswerWait, GivesTheBaseAndTenSecondsPerSecondOfAudioWithinTheLongest)
{
    using std::chrono::milliseconds;
    const milliseconds base = CompanionLink::kProcessAnswerBase;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::int64_t frames;
        double rate;
        milliseconds wait;
    };
    // One second of audio adds 10000 ms to the base, and 300 seconds add 3000000 ms. Negative
    // frame counts and rates that are zero, negative, NaN or infinite give the base alone. The
    // largest frame count at 8000 Hz comes to about 1.15e19 ms, more than a 64-bit integer holds,
    // so the limit has to apply before the conversion to whole milliseconds.
    const Case cases[] = {
        {0, 48000.0, base},
        {48000, 48000.0, base + milliseconds(10000)},
        {44100 * 300, 44100.0, base + milliseconds(3000000)},
        {-5, 48000.0, base},
        {48000, 0.0, base},
        {48000, -48000.0, base},
        {48000, nan, base},
        {48000, inf, base},
        {std::numeric_limits<std::int64_t>::max(), 8000.0, CompanionLink::kProcessAnswerLongest},
        {48000, 1e-30, CompanionLink::kProcessAnswerLongest},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProcessAnswerWait(c.frames, c.rate).count(), c.wait.count())
            << c.frames << " frames at " << c.rate;
}
