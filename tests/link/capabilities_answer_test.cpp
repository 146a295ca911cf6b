/*
 * Feeds JSON-like answers to ParseCapabilitiesAnswer and checks the AppCapabilities record it
 * fills, then checks the number reader ReadAnswerNumber by itself. Most tests go through Parse,
 * which runs the parser on a record between guard bytes, holds the counts and text lengths against
 * the record's limits and copies the contents into a Read that is easy to compare. A table covers
 * whole and broken answers, and Generated builds answers at and beyond the limits. The tests for a
 * reused record and for the exact length call the parser directly, because they need control over
 * the record or the buffer.
 */
#include "plugin/link/CapabilitiesAnswer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace calvento
{
namespace
{

using Names = std::vector<std::string>;

const std::string kExample = "{\"version\":\"2.1\",\"tools\":[\"A\",\"B\"],"
                             "\"presets\":[[\"a1\",\"a2\"],[\"b1\"]],\"rangeMax\":20000}";

// The record between two guard areas, so that a write past any slot shows.
struct GuardedRecord
{
    // Not zero, so that a terminating NUL written just outside the record shows as well.
    static constexpr unsigned char kGuard = 0x5A;
    unsigned char before[64];
    AppCapabilities record;
    unsigned char after[64];

    // Fills only the guards. The record keeps what its own construction gives it, and the cases
    // without a usable rangeMax depend on that starting value.
    GuardedRecord()
    {
        std::memset(before, kGuard, sizeof before);
        std::memset(after, kGuard, sizeof after);
    }
    bool guardsIntact() const
    {
        // One index serves both areas because they have the same size; keep them equal when
        // changing one.
        for (std::size_t i = 0; i < sizeof before; ++i)
            if (before[i] != kGuard || after[i] != kGuard)
                return false;
        return true;
    }
};

// Owns copies of the texts, so it outlives the record that Parse frees on return. Slots beyond the
// counts are left out.
struct Read
{
    std::string version;
    Names tools;
    std::vector<Names> presets;
    float rangeMax;
};

// Parses `answer` into a fresh record and gives back what the record holds.
Read Parse(const std::string& answer, float sampleRate)
{
    // Kept on the heap because the record is large: 20 tools with 100 presets of up to 99 bytes
    // and a NUL come to about 200,000 bytes of preset names alone.
    auto guarded = std::make_unique<GuardedRecord>();
    AppCapabilities& record = guarded->record;
    ParseCapabilitiesAnswer(answer.data(), answer.size(), sampleRate, record);
    // The checks in this function are EXPECT and not ASSERT, because ASSERT returns without a
    // value and so cannot stand in a function that returns a Read.
    EXPECT_TRUE(guarded->guardsIntact());
    EXPECT_GE(record.toolCount, 0);
    EXPECT_LE(record.toolCount, AppCapabilities::kMaxTools);
    EXPECT_LT(std::strlen(record.version), AppCapabilities::kVersionSize);
    Read read{record.version, {}, {}, record.rangeMax};
    for (int tool = 0; tool < record.toolCount; ++tool)
    {
        EXPECT_LT(std::strlen(record.toolNames[tool]), AppCapabilities::kNameSize);
        read.tools.emplace_back(record.toolNames[tool]);
        EXPECT_GE(record.presetCounts[tool], 0);
        EXPECT_LE(record.presetCounts[tool], AppCapabilities::kMaxPresets);
        Names names;
        for (int preset = 0; preset < record.presetCounts[tool]; ++preset)
            names.emplace_back(record.presetNames[tool][preset]);
        read.presets.push_back(names);
    }
    // Tools that the answer does not name must have a count of zero, so that code walking all the
    // slots finds no presets there.
    for (int tool = record.toolCount; tool < AppCapabilities::kMaxTools; ++tool)
        EXPECT_EQ(record.presetCounts[tool], 0);
    return read;
}

struct AnswerCase
{
    const char* name;
    std::string answer;
    float sampleRate;
    std::string version;
    // The list runs from its opening quote to the first quote followed by a bracket, and is split
    // at each quote-comma-quote. In ["A","] that end comes right after the comma, which leaves A",
    // as a single name. An unfinished list keeps the names already closed by a separator: from
    // ["A","B","C the parser keeps A and B.
    Names tools;
    // Groups match tools by position, so an empty group keeps its place and a missing one counts
    // as empty. A group that is never closed gives no names at all, even when some inside it are
    // complete: ["b1","b2","b3" yields nothing. In a closed group only the name lacking its quote
    // is dropped, so "a1","a2 yields a1.
    std::vector<Names> presets; // one entry per tool
    // The value after limiting to half the sample rate: 20000 stays at 44100, where half is 22050,
    // but becomes 16000 at 32000. Without a usable rangeMax the record's own value is limited the
    // same way, which gives 22050 at 44100 and 96000 at 192000. There is no lower limit, so -5
    // stays.
    float rangeMax;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

class CapabilitiesAnswer : public ::testing::TestWithParam<AnswerCase>
{
};

// The frequencies are compared exactly, which works because the expected values, such as 12.5 and
// 96000, have an exact float form.
TEST_P(CapabilitiesAnswer, FillsTheRecord)
{
    const AnswerCase& c = GetParam();
    const Read read = Parse(c.answer, c.sampleRate);
    EXPECT_EQ(read.version, c.version);
    EXPECT_EQ(read.tools, c.tools);
    EXPECT_EQ(read.presets, c.presets);
    EXPECT_EQ(read.rangeMax, c.rangeMax);
}

// The parser searches for byte sequences and does not follow JSON nesting. A tool list holding
// "v","version":"9" therefore supplies the version 9, although the real key comes later with 2.1.
// Likewise the brackets inside the preset name x]]y end the whole preset list, which leaves a name
// without a closing quote and so no presets. An infinite number ends at half the rate, while text
// that is no number, and nan, give 0.
INSTANTIATE_TEST_SUITE_P(
    Answers, CapabilitiesAnswer,
    ::testing::Values(
        AnswerCase{"Example", kExample, 44100, "2.1", {"A", "B"}, {{"a1", "a2"}, {"b1"}}, 20000},
        AnswerCase{"ClampedToHalfTheRate",
                   kExample,
                   32000,
                   "2.1",
                   {"A", "B"},
                   {{"a1", "a2"}, {"b1"}},
                   16000},
        AnswerCase{"FractionAboveHalfTheRate",
                   "{\"version\":\"2.1\",\"tools\":[\"A\"],\"presets\":[[\"a\"]],"
                   "\"rangeMax\":96000.5}",
                   192000,
                   "2.1",
                   {"A"},
                   {{"a"}},
                   96000},
        AnswerCase{"EmptyGroupInTheMiddle",
                   "{\"tools\":[\"A\",\"B\",\"C\"],\"presets\":[[\"a\"],[],[\"c1\",\"c2\"]],"
                   "\"rangeMax\":8000}",
                   44100,
                   "",
                   {"A", "B", "C"},
                   {{"a"}, {}, {"c1", "c2"}},
                   8000},
        AnswerCase{"FewerGroupsThanTools",
                   "{\"tools\":[\"A\",\"B\",\"C\"],\"presets\":[[\"a\"],[\"b\"]],"
                   "\"rangeMax\":8000}",
                   44100,
                   "",
                   {"A", "B", "C"},
                   {{"a"}, {"b"}, {}},
                   8000},
        AnswerCase{"KeysInAnotherOrder",
                   "{\"rangeMax\":20000,\"presets\":[[\"a1\",\"a2\"],[\"b1\"]],"
                   "\"tools\":[\"A\",\"B\"],\"version\":\"2.1\"}",
                   44100,
                   "2.1",
                   {"A", "B"},
                   {{"a1", "a2"}, {"b1"}},
                   20000},
        AnswerCase{"OneTool",
                   "{\"tools\":[\"Solo\"],\"presets\":[[\"s\"]]}",
                   48000,
                   "",
                   {"Solo"},
                   {{"s"}},
                   24000},
        AnswerCase{"OneEmptyToolName", "{\"tools\":[\"\"]}", 48000, "", {""}, {{}}, 24000},
        AnswerCase{"EmptyListsHaveNoKey",
                   "{\"version\":\"\",\"tools\":[],\"presets\":[],\"rangeMax\":100}",
                   48000,
                   "",
                   {},
                   {},
                   100},
        AnswerCase{"GroupWithoutQuotesHasNoNames",
                   "{\"tools\":[\"A\",\"B\"],\"presets\":[[x y],[\"b\"]]}",
                   48000,
                   "",
                   {"A", "B"},
                   {{}, {"b"}},
                   24000},
        AnswerCase{"GroupsBeyondTheToolsAreIgnored",
                   "{\"tools\":[\"A\"],\"presets\":[[\"a\"],[\"b\"],[\"c\"]]}",
                   48000,
                   "",
                   {"A"},
                   {{"a"}},
                   24000},
        // Only the exact byte sequences count: stray quotes stay inside names, and a key is
        // found at its first occurrence wherever it stands.
        AnswerCase{"StrayQuotesStayInNames",
                   "{\"tools\":[\"a\"b\",\"c\"],\"presets\":[[\"x\"y\",\"z\"q\"],[\"w\"]]}",
                   48000,
                   "",
                   {"a\"b", "c"},
                   {{"x\"y", "z"}, {"w"}},
                   24000},
        AnswerCase{"SeparatorRunningIntoTheListEnd",
                   "{\"tools\":[\"A\",\"]}",
                   48000,
                   "",
                   {"A\","},
                   {{}},
                   24000},
        AnswerCase{"KeyInsideAnotherValue",
                   "{\"tools\":[\"v\",\"version\":\"9\"],\"version\":\"2.1\"}",
                   48000,
                   "9",
                   {"v", "version\":\"9"},
                   {{}, {}},
                   24000},
        AnswerCase{"NameHoldingTheListEnd",
                   "{\"tools\":[\"A\"],\"presets\":[[\"x]]y\"]]}",
                   48000,
                   "",
                   {"A"},
                   {{}},
                   24000},
        AnswerCase{"BlanksAroundTheNumber", "{\"rangeMax\":  12.5 }", 48000, "", {}, {}, 12.5f},
        AnswerCase{"NoNumberGivesZero", "{\"rangeMax\":abc}", 48000, "", {}, {}, 0},
        AnswerCase{"NotANumberGivesZero", "{\"rangeMax\":nan}", 48000, "", {}, {}, 0},
        AnswerCase{"NegativeNumberIsKept", "{\"rangeMax\":-5}", 48000, "", {}, {}, -5},
        AnswerCase{"HugeNumberIsHalfTheRate", "{\"rangeMax\":1e400}", 48000, "", {}, {}, 24000},
        // Missing keys and ends: what was found stays, an open value is dropped, and the
        // record's highest frequency still keeps below half the rate.
        AnswerCase{"NothingKnown", "hello", 44100, "", {}, {}, 22050},
        AnswerCase{"RangeMaxMissingKeepsTheRecordsValue",
                   "{\"version\":\"2.1\"}",
                   192000,
                   "2.1",
                   {},
                   {},
                   96000},
        AnswerCase{"RangeMaxWithoutBraceIsMissing", "{\"rangeMax\":100", 44100, "", {}, {}, 22050},
        AnswerCase{"VersionWithoutClosingQuote",
                   "{\"tools\":[\"A\"],\"version\":\"2.1",
                   44100,
                   "",
                   {"A"},
                   {{}},
                   22050},
        AnswerCase{"ToolsWithoutListEnd",
                   "{\"version\":\"2\",\"tools\":[\"A\",\"B\",\"C",
                   44100,
                   "2",
                   {"A", "B"},
                   {{}, {}},
                   22050},
        AnswerCase{"PresetsWithoutListEnd",
                   "{\"tools\":[\"A\",\"B\",\"C\"],\"presets\":[[\"a\"],[\"b1\",\"b2\"],[\"c\"",
                   44100,
                   "",
                   {"A", "B", "C"},
                   {{"a"}, {"b1", "b2"}, {}},
                   22050},
        AnswerCase{"OpenLastGroupGivesNoNames",
                   "{\"tools\":[\"A\",\"B\"],\"presets\":[[\"a1\"],[\"b1\",\"b2\",\"b3\"",
                   44100,
                   "",
                   {"A", "B"},
                   {{"a1"}, {}},
                   22050},
        AnswerCase{"OpenFirstGroupGivesNoNames",
                   "{\"tools\":[\"A\"],\"presets\":[[\"a1\",\"a2\"],\"rangeMax\":8000}",
                   44100,
                   "",
                   {"A"},
                   {{}},
                   8000},
        AnswerCase{"LastNameWithoutClosingQuote",
                   "{\"tools\":[\"A\",\"B\"],\"presets\":[[\"a1\",\"a2],[\"b\"]]}",
                   44100,
                   "",
                   {"A", "B"},
                   {{"a1"}, {"b"}},
                   22050}),
    [](const ::testing::TestParamInfo<AnswerCase>& param)
    { return std::string(param.param.name); });

// Joins the names as they are, without escaping, and leaves the surrounding brackets to the
// caller. The text is empty only before the first name, even if that name is empty, since its two
// quotes are already in the text by the second.
std::string Quoted(const Names& names)
{
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "\"" : ",\"") + name + "\"";
    return text;
}

// An answer of `tools` tools named T0.. with `presets` presets each, every name `nameLength`
// bytes long (at least the digits of its number).
std::string Generated(int tools, int presets, std::size_t nameLength, std::string version = "1")
{
    std::vector<Names> groups(static_cast<std::size_t>(tools));
    Names toolNames;
    for (int tool = 0; tool < tools; ++tool)
    {
        std::string name = "T" + std::to_string(tool);
        // The minimum keeps the unsigned subtraction from wrapping when the name is already longer
        // than asked. With a length of 4, T19 gets one t, while the preset 19.99 has 5 bytes and
        // gets no padding.
        toolNames.push_back(name +
                            std::string(nameLength - std::min(nameLength, name.size()), 't'));
        for (int preset = 0; preset < presets; ++preset)
        {
            std::string p = std::to_string(tool) + "." + std::to_string(preset);
            groups[static_cast<std::size_t>(tool)].push_back(
                p + std::string(nameLength - std::min(nameLength, p.size()), 'p'));
        }
    }
    std::string answer =
        "{\"version\":\"" + version + "\",\"tools\":[" + Quoted(toolNames) + "],\"presets\":[";
    for (int tool = 0; tool < tools; ++tool)
        answer += (tool > 0 ? ",[" : "[") + Quoted(groups[static_cast<std::size_t>(tool)]) + "]";
    return answer + "],\"rangeMax\":20000}";
}

TEST(CapabilitiesAnswerLimits, TheLargestAnswerFitsWhole)
{
    // Each size is the largest that fits: 19 bytes of version and 99 bytes of name leave one byte
    // in their slots for the NUL.
    const std::string answer = Generated(20, 100, 99, std::string(19, 'v'));
    const Read read = Parse(answer, 48000);
    EXPECT_EQ(read.version, std::string(19, 'v'));
    ASSERT_EQ(read.tools.size(), 20u);
    for (std::size_t tool = 0; tool < 20; ++tool)
    {
        EXPECT_EQ(read.tools[tool].size(), 99u);
        ASSERT_EQ(read.presets[tool].size(), 100u);
        for (std::size_t preset = 0; preset < 100; ++preset)
        {
            // The number differs for each tool and preset, so a name stored in the wrong slot or
            // overwritten by its neighbour is noticed.
            const std::string number = std::to_string(tool) + "." + std::to_string(preset);
            EXPECT_EQ(read.presets[tool][preset], number + std::string(99 - number.size(), 'p'));
        }
    }
    EXPECT_EQ(read.rangeMax, 20000);
}

TEST(CapabilitiesAnswerLimits, ExtraToolsGroupsAndPresetsAreSkipped)
{
    // Five tools too many, and 30 presets too many in each group. The last kept tool and preset
    // are checked to show that skipping the surplus shifts nothing, and rangeMax to show that the
    // text after the surplus is still read.
    const Read read = Parse(Generated(25, 130, 4), 48000);
    ASSERT_EQ(read.tools.size(), 20u);
    EXPECT_EQ(read.tools[19], "T19t");
    for (const Names& names : read.presets)
        ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(read.presets[19][99], "19.99");
    EXPECT_EQ(read.rangeMax, 20000);
}

// A group of more than a thousand bytes is read whole, up to the record's limits.
TEST(CapabilitiesAnswerLimits, LongGroupsAreReadWhole)
{
    const std::string answer = Generated(2, 40, 60);
    // Each group holds 40 names of 60 bytes with their quotes and commas, 40 * 63 - 1 = 2519
    // bytes, so the two together are well past this bound.
    ASSERT_GT(answer.size(), 2 * 1000u);
    const Read read = Parse(answer, 48000);
    ASSERT_EQ(read.presets.size(), 2u);
    EXPECT_EQ(read.presets[1].size(), 40u);
    EXPECT_EQ(read.presets[1][39], "1.39" + std::string(56, 'p'));
}

// A name is cut to 99 bytes, and further back if that would split a UTF-8 character. With 98
// letters and a two-byte character the name has 100 bytes; keeping 99 would leave half the
// character, so 98 remain. After 99 letters the cut already falls between characters and nothing
// more is lost. A run of bytes that are not UTF-8 must not be shortened beyond the 99.
TEST(CapabilitiesAnswerLimits, LongNamesAreCutToTheirSlots)
{
    struct Case
    {
        std::string name;
        std::string kept;
    };
    const std::string e = "\xC3\xA9";             // two bytes in UTF-8
    const std::string euro = "\xE2\x82\xAC";      // three
    const std::string emoji = "\xF0\x9F\x8E\xB5"; // four
    const Case cases[] = {
        {std::string(99, 'n'), std::string(99, 'n')},
        {std::string(100, 'n'), std::string(99, 'n')},
        {std::string(500, 'n'), std::string(99, 'n')},
        {std::string(97, 'n') + e, std::string(97, 'n') + e},
        {std::string(98, 'n') + e, std::string(98, 'n')},
        {std::string(98, 'n') + e + "x", std::string(98, 'n')},
        {std::string(97, 'n') + euro + "x", std::string(97, 'n')},
        {std::string(96, 'n') + emoji + "x", std::string(96, 'n')},
        {std::string(99, 'n') + e, std::string(99, 'n')},
        // Not UTF-8: the bytes are cut where they stand.
        {std::string(120, '\x80'), std::string(99, '\x80')},
    };
    for (const Case& c : cases)
    {
        // The same name stands first and last in the tool list and alone in a group, so it is cut
        // correctly whether a separator or a list end closes it.
        const Read read = Parse("{\"tools\":[\"" + c.name + "\",\"" + c.name +
                                    "\"],\"presets\":[[\"" + c.name + "\"],[]]}",
                                48000);
        ASSERT_EQ(read.tools.size(), 2u);
        EXPECT_EQ(read.tools[0], c.kept);
        EXPECT_EQ(read.tools[1], c.kept);
        EXPECT_EQ(read.presets[0], Names{c.kept});
    }
    // The version follows the same rule with 19 bytes: 18 digits and a two-byte character make 20,
    // so only the digits are kept.
    const std::pair<std::string, std::string> versions[] = {
        {std::string(19, '1'), std::string(19, '1')},
        {std::string(20, '1'), std::string(19, '1')},
        {std::string(300, '1'), std::string(19, '1')},
        {std::string(18, '1') + e, std::string(18, '1')},
    };
    for (const auto& [version, kept] : versions)
        EXPECT_EQ(Parse("{\"version\":\"" + version + "\"}", 48000).version, kept);
}

// The record's slots beyond the counts are not the parser's; the counts are.
TEST(CapabilitiesAnswerLimits, CountsAndVersionStartOverOnEveryAnswer)
{
    // One record takes both answers, unlike in Parse, where a fresh one would hide values left
    // over from the answer before.
    auto record = std::make_unique<AppCapabilities>();
    const std::string first = Generated(20, 100, 5, "9.9");
    ParseCapabilitiesAnswer(first.data(), first.size(), 44100, *record);
    ASSERT_EQ(record->toolCount, 20);
    // These two fields are set between the calls to show that parsing leaves them alone; whoever
    // runs the query has to keep them up to date.
    record->queryOk = true;
    record->status = kStatusQueryRunning;

    const std::string second = "{\"tools\":[\"A\"]}";
    ParseCapabilitiesAnswer(second.data(), second.size(), 44100, *record);
    EXPECT_EQ(record->toolCount, 1);
    EXPECT_STREQ(record->version, "");
    // The second answer has no presets, so even the one tool it names must lose the 100 presets
    // counted before.
    for (int count : record->presetCounts)
        EXPECT_EQ(count, 0);
    EXPECT_TRUE(record->queryOk);
    EXPECT_EQ(record->status, kStatusQueryRunning);
}

// The answer is read within its length only.
TEST(CapabilitiesAnswerLimits, ReadsNothingBeyondTheLength)
{
    const std::string answer = kExample;
    for (std::size_t length = 0; length <= answer.size(); ++length)
    {
        // The buffer has exactly the given length and no NUL, so a memory checker such as
        // AddressSanitizer can report a read past the end. Length 0 still gets one byte, of which
        // nothing is copied in. The loop cuts the example at each position, so the text ends once
        // inside each key, name and number.
        std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
        std::memcpy(exact.get(), answer.data(), length);
        auto record = std::make_unique<AppCapabilities>();
        ParseCapabilitiesAnswer(exact.get(), length, 44100, *record);
        EXPECT_LE(record->toolCount, 2);
    }
}

// The longest valid start of the text counts and the rest is ignored: 1e gives 1 because the
// exponent has no digits, 0x gives the 0 before the x, and 1,5 gives 1 because a comma is no
// decimal point. Hexadecimal works too: 0X1.8p1 is 1.5 * 2 = 3. Numbers too large become infinite
// and numbers too small become 0. Infinity and nan are returned as such here; limiting them is
// left to ParseCapabilitiesAnswer.
TEST(CapabilitiesAnswerNumber, ReadsLikeTheCLibraryInTheCLocale)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        std::string text;
        double value;
    };
    const Case cases[] = {
        {"20000", 20000},
        {"  \t\n12.5xyz", 12.5},
        {"+3", 3},
        {"-0.25", -0.25},
        {"1e3", 1000},
        {"1E-2", 0.01},
        {".5", 0.5},
        {"5.", 5},
        {"1e", 1},
        {"1e+", 1},
        {"00012", 12},
        {"0x1p4", 16},
        {"0X1.8p1", 3},
        {"0x.8", 0.5},
        {"0x", 0},
        {"0xg", 0},
        {"0x-1", 0},
        {"inf", inf},
        {"-Infinity", -inf},
        {"1e400", inf},
        {"-1e400", -inf},
        {"1e-400", 0},
        {"0." + std::string(400, '0') + "1", 0},
        {"1" + std::string(400, '0'), inf},
        {"0x1p99999", inf},
        {"", 0},
        {"e5", 0},
        {"abc", 0},
        {"+-1", 0},
        {"--1", 0},
        {"- 1", 0},
        {"1,5", 1},
    };
    // An exact comparison, so a fraction such as 1E-2 must round to the same double as the
    // compiler's 0.01.
    for (const Case& c : cases)
        EXPECT_EQ(ReadAnswerNumber(c.text.data(), c.text.data() + c.text.size()), c.value)
            << c.text;
    // Checked apart from the table because nan is unequal to everything, itself included.
    const std::string nan = "nan";
    EXPECT_TRUE(std::isnan(ReadAnswerNumber(nan.data(), nan.data() + nan.size())));
    // The number ends where the given bytes end, whatever follows in memory.
    const std::string digits = "12345";
    // The end pointer stands after the 3, so the digits 4 and 5 behind it must not be taken in.
    EXPECT_EQ(ReadAnswerNumber(digits.data(), digits.data() + 3), 123);
}

} // namespace
} // namespace calvento
