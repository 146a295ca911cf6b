/*
 * Feeds request texts straight to ParseRequest, without a socket or a program, and checks the
 * kind, the settings and the path that come out. The accepted texts come first, then those that
 * must be refused with a reason. The grammar is fixed down to its blanks, so most refused texts
 * are an accepted one changed in a single place. Loosening the parser shows up in the refusals,
 * tightening it in the texts before them.
 */
#include "companion/CompanionRequest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

TEST(CompanionRequest, ReadsThePlugInsTwoToolRequestByteForByte)
{
    // The literal is escaped twice, once for C++ and once for the request. Four backslashes here
    // are two in the text sent and one in the parsed path.
    const std::string text =
        "{request:\"process\", tools:[true,false], presets: [3,0],rangeLow: 0, rangeHigh: "
        "22050, input: \"C:\\\\Users\\\\me\\\\Calvento DX\\\\Calvento_interface_0.wav\"}\n";
    const ParsedRequest parsed = ParseRequest(text);
    ASSERT_EQ(parsed.kind, RequestKind::Process) << parsed.error;
    EXPECT_EQ(parsed.process.settings.toolsOn, (std::vector<bool>{true, false}));
    EXPECT_EQ(parsed.process.settings.presets, (std::vector<int>{3, 0}));
    EXPECT_EQ(parsed.process.settings.rangeLow, 0);
    EXPECT_EQ(parsed.process.settings.rangeHigh, 22050);
    EXPECT_EQ(parsed.process.input, "C:\\Users\\me\\Calvento DX\\Calvento_interface_0.wav");
}

TEST(CompanionRequest, ReadsOneToolAndTwentyTools)
{
    const ParsedRequest one = ParseRequest("{request:\"process\", tools:[false], presets: [0],"
                                           "rangeLow: 19200, rangeHigh: 96000, input: \"/a\"}\n");
    ASSERT_EQ(one.kind, RequestKind::Process) << one.error;
    EXPECT_EQ(one.process.settings.toolsOn, std::vector<bool>{false});
    EXPECT_EQ(one.process.settings.presets, std::vector<int>{0});
    EXPECT_EQ(one.process.settings.rangeLow, 19200);
    EXPECT_EQ(one.process.settings.rangeHigh, 96000);

    std::string tools;
    std::string presets;
    for (int i = 0; i < 20; ++i)
    {
        // The last entry closes the list, so the text built below adds just the opening brackets.
        // Every third tool is on: 18 is divisible by 3 and 19 is not, which the two checks on the
        // flags use.
        tools += std::string(i % 3 == 0 ? "true" : "false") + (i < 19 ? "," : "]");
        presets += std::to_string(i * 5) + (i < 19 ? "," : "]");
    }
    const ParsedRequest twenty =
        ParseRequest("{request:\"process\", tools:[" + tools + ", presets: [" + presets +
                     ",rangeLow: 0, rangeHigh: 24000, input: \"/a\"}\n");
    ASSERT_EQ(twenty.kind, RequestKind::Process) << twenty.error;
    ASSERT_EQ(twenty.process.settings.toolsOn.size(), 20u);
    EXPECT_TRUE(twenty.process.settings.toolsOn[18]);
    EXPECT_FALSE(twenty.process.settings.toolsOn[19]);
    // Preset numbers step by 5, so the last is 19 * 5 = 95. The parser takes it without knowing
    // how many presets a tool has; that is refused later, by the program.
    EXPECT_EQ(twenty.process.settings.presets[19], 95);
}

TEST(CompanionRequest, UndoesBackslashAndQuoteEscapesInThePath)
{
    struct Case
    {
        const char* sent;
        const char* path;
    };
    // Raw strings, so the left column is exactly what is sent. In the last case the first two
    // backslashes give one backslash and the next pair gives a quote. A parser that judged a quote
    // by the single character before it could not tell this from the end of the path.
    const Case cases[] = {
        {R"(/home/me/Calvento DX/Calvento_interface_0.wav)",
         "/home/me/Calvento DX/Calvento_interface_0.wav"},
        {R"(C:\\a\\b.wav)", R"(C:\a\b.wav)"},
        {R"(\\\\server\\share)", R"(\\server\share)"},
        {R"(say \"hi\".wav)", R"(say "hi".wav)"},
        {R"(\\\")", R"(\")"},
    };
    for (const Case& c : cases)
    {
        const ParsedRequest parsed =
            ParseRequest(std::string("{request:\"process\", tools:[true], presets: [1],"
                                     "rangeLow: 0, rangeHigh: 1, input: \"") +
                         c.sent + "\"}\n");
        ASSERT_EQ(parsed.kind, RequestKind::Process) << c.sent << ": " << parsed.error;
        EXPECT_EQ(parsed.process.input, c.path);
    }
}

TEST(CompanionRequest, ReadsTheParametersQueryWithOrWithoutItsLineEnd)
{
    // One line end, as LF or CR LF, may follow the closing brace; a second one is among the
    // refused texts below.
    for (const char* text :
         {"{request:\"parameters\"}\n", "{request:\"parameters\"}", "{request:\"parameters\"}\r\n"})
        EXPECT_EQ(ParseRequest(text).kind, RequestKind::Parameters) << text;
}

TEST(CompanionRequest, RefusesTextsThatLeaveTheGrammar)
{
    const std::string good =
        "{request:\"process\", tools:[true,false], presets: [3,0],rangeLow: 0, rangeHigh: 22050, "
        "input: \"/p\"}\n";
    // Stops just inside the opening quote of the path, so each case adds its own path and ending.
    // It is valid up to there, which leaves the added part as the reason for the refusal.
    const std::string head = "{request:\"process\", tools:[true], presets: [1],rangeLow: 0, "
                             "rangeHigh: 1, input: \"";
    // Cutting 3 characters off the good text takes the closing quote, the brace and the line end.
    // The NUL case gives its length of 3 explicitly, because a plain literal would end at the NUL
    // and leave a harmless "a". The two long cases go past the limits on the path and on the whole
    // request.
    const std::vector<std::string> bad = {
        "",
        "\n",
        "{request:\"parameters\"}\n\n",
        "{request:\"parameters\"} ",
        "{request: \"parameters\"}\n",
        "{\"request\":\"parameters\"}\n",
        good.substr(0, good.size() - 3), // cut short
        good + "x",                      // trailing text
        "{request:\"process\", tools:[], presets: [],rangeLow: 0, rangeHigh: 1, input: \"/p\"}",
        "{request:\"process\", tools:[true, false], presets: [3,0],rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}", // blank inside the list
        "{request:\"process\", tools:[True], presets: [3],rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}",
        "{request:\"process\", tools:[true,false], presets: [3],rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}", // fewer presets
        "{request:\"process\", tools:[true], presets: [3,0],rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}", // more presets
        "{request:\"process\", tools:[true], presets: [-3],rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}",
        "{request:\"process\", tools:[true], presets: [3], rangeLow: 0, rangeHigh: 1, "
        "input: \"/p\"}", // blank before rangeLow
        "{request:\"process\", tools:[true], presets: [1],rangeLow: 1234567890, rangeHigh: 1, "
        "input: \"/p\"}", // ten digits
        "{request:\"process\", tools:[true], presets: [1],rangeLow: 0, rangeHigh: , "
        "input: \"/p\"}",
        head + "\"}\n",                          // empty path
        head + "a\\nb\"}\n",                     // unknown escape
        head + "a\\",                            // escape at the end
        head + "a\"b\"}\n",                      // bare quote
        head + "a\tb\"}\n",                      // control character
        head + std::string("a\0b", 3) + "\"}\n", // NUL
        head + "/p\"",                           // no closing brace
        head + std::string(kMaxInputPathLength + 1, 'a') + "\"}\n",
        head + "/p\"}\n" + std::string(kMaxRequestBytes, ' '), // too long
    };
    for (const std::string& text : bad)
    {
        const ParsedRequest parsed = ParseRequest(text);
        EXPECT_EQ(parsed.kind, RequestKind::Invalid) << text;
        // The program logs this text as the reason for a refusal, so an empty one would leave the
        // user without an explanation.
        EXPECT_FALSE(parsed.error.empty()) << text;
    }

    std::string many = "{request:\"process\", tools:[";
    // Runs up to and including the limit, so the list holds one entry more than kMaxRequestTools;
    // that last entry closes it.
    for (std::size_t i = 0; i <= kMaxRequestTools; ++i)
        many += i < kMaxRequestTools ? "false," : "false]";
    EXPECT_EQ(ParseRequest(many).kind, RequestKind::Invalid);
}

} // namespace
} // namespace calvento::companion
