/*
 * Checks the text answers the companion gives a plug-in, both byte for byte and through a small
 * reader that works by text search. ComposeParametersAnswer turns a Capabilities value into one
 * line; readAnswer takes that line apart again so that it can be compared with the tool catalogue.
 * Preset groups belong to tools by position, so several checks guard the number and order of the
 * groups. The refusal test changes a valid value in one respect at a time and then tries values
 * that just fit.
 */
#include "companion/CompanionAnswer.h"
#include "companion/CompanionTools.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace calvento::companion
{
namespace
{

// Reads a parameters answer the way a plug-in does: by searching for the keys and splitting
// at the fixed separators, without any JSON parsing.
struct ReadBack
{
    // True once all four keys were found; while it is false the other fields hold their defaults.
    bool complete = false;
    std::string version;
    std::vector<std::string> tools;
    std::vector<std::vector<std::string>> presets;
    double rangeMax = 0.0;
};

// Gives at least one part: an empty text yields one empty string, and two separators in a row
// yield an empty part between them. readAnswer relies on this to keep the place of a tool without
// presets.
std::vector<std::string> splitAt(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        const std::size_t at = text.find(separator, start);
        if (at == std::string::npos)
        {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
}

ReadBack readAnswer(const std::string& answer)
{
    ReadBack read;
    const std::string versionKey = "\"version\":\"";
    // The key takes in the first name's opening quote and the search for the end stops at the last
    // one's closing quote, so the split names need no trimming. An empty list does not match and
    // leaves the answer incomplete.
    const std::string toolsKey = "\"tools\":[\"";
    const std::string presetsKey = "\"presets\":[[";
    const std::string rangeKey = "\"rangeMax\":";
    const std::size_t version = answer.find(versionKey);
    const std::size_t tools = answer.find(toolsKey);
    const std::size_t presets = answer.find(presetsKey);
    const std::size_t range = answer.find(rangeKey);
    if (version == std::string::npos || tools == std::string::npos ||
        presets == std::string::npos || range == std::string::npos)
        return read;

    const std::size_t versionStart = version + versionKey.size();
    read.version = answer.substr(versionStart, answer.find('"', versionStart) - versionStart);

    const std::size_t toolsStart = tools + toolsKey.size();
    const std::size_t toolsEnd = answer.find("\"]", toolsStart);
    read.tools = splitAt(answer.substr(toolsStart, toolsEnd - toolsStart), "\",\"");

    const std::size_t presetsStart = presets + presetsKey.size();
    // The cut also works when the last group is empty: from [["a1"],[]] it leaves "a1"],[ which
    // splits into "a1" and an empty group.
    const std::size_t presetsEnd = answer.find("]]", presetsStart);
    for (const std::string& group :
         splitAt(answer.substr(presetsStart, presetsEnd - presetsStart), "],["))
    {
        std::vector<std::string> names;
        // An empty group holds no quote and must give no names. Passed to splitAt it would come
        // back as one empty name.
        const std::size_t first = group.find('"');
        if (first != std::string::npos)
        {
            const std::size_t last = group.rfind('"');
            names = splitAt(group.substr(first + 1, last - first - 1), "\",\"");
        }
        read.presets.push_back(names);
    }

    const std::size_t rangeStart = range + rangeKey.size();
    read.rangeMax = std::strtod(
        answer.substr(rangeStart, answer.find('}', rangeStart) - rangeStart).c_str(), nullptr);
    read.complete = true;
    return read;
}

// Pins what readAnswer would let pass: the order of the keys, the absence of spaces, 20000 written
// without a decimal point and the closing newline.
TEST(CompanionAnswer, ComposesTheGrammarsExampleExactly)
{
    Capabilities capabilities;
    capabilities.version = "2.1";
    capabilities.tools = {{"A", {"a1", "a2"}}, {"B", {"b1"}}};
    capabilities.rangeMax = 20000.0;
    std::string answer;
    std::string error;
    ASSERT_TRUE(ComposeParametersAnswer(capabilities, answer, error)) << error;
    EXPECT_EQ(answer, "{\"version\":\"2.1\",\"tools\":[\"A\",\"B\"],\"presets\":[[\"a1\",\"a2\"],"
                      "[\"b1\"]],\"rangeMax\":20000}\n");
}

TEST(CompanionAnswer, ReferenceAnswerReadsBackAsTheToolCatalogue)
{
    std::string answer;
    std::string error;
    ASSERT_TRUE(ComposeParametersAnswer(ReferenceCapabilities(), answer, error)) << error;
    const ReadBack read = readAnswer(answer);
    ASSERT_TRUE(read.complete) << answer;
    EXPECT_EQ(read.version, "1.0");
    EXPECT_EQ(read.rangeMax, 96000.0);

    const std::vector<Tool>& catalogue = ToolCatalogue();
    // These sizes are asserted, not just expected, because the loops below index the read lists by
    // the catalogue's sizes.
    ASSERT_EQ(read.tools.size(), catalogue.size());
    ASSERT_EQ(read.presets.size(), catalogue.size());
    for (std::size_t t = 0; t < catalogue.size(); ++t)
    {
        EXPECT_EQ(read.tools[t], catalogue[t].name);
        ASSERT_EQ(read.presets[t].size(), catalogue[t].presets.size()) << catalogue[t].name;
        for (std::size_t p = 0; p < catalogue[t].presets.size(); ++p)
            EXPECT_EQ(read.presets[t][p], catalogue[t].presets[p].name);
    }
}

// B must still send its empty group. Were it left out, C's presets would stand second and be taken
// for B's. After the opening brackets the reader sees "a1"],[],["c1","c2" and splits it into three
// parts, the middle one empty.
TEST(CompanionAnswer, AToolWithoutPresetsKeepsTheLaterGroupsInPlace)
{
    Capabilities capabilities;
    capabilities.version = "x";
    capabilities.tools = {{"A", {"a1"}}, {"B", {}}, {"C", {"c1", "c2"}}};
    capabilities.rangeMax = 22050.5;
    std::string answer;
    std::string error;
    ASSERT_TRUE(ComposeParametersAnswer(capabilities, answer, error)) << error;
    EXPECT_NE(answer.find("[[\"a1\"],[],[\"c1\",\"c2\"]]"), std::string::npos) << answer;
    const ReadBack read = readAnswer(answer);
    ASSERT_EQ(read.presets.size(), 3u);
    EXPECT_TRUE(read.presets[1].empty());
    EXPECT_EQ(read.presets[2], (std::vector<std::string>{"c1", "c2"}));
    EXPECT_EQ(read.rangeMax, 22050.5);
}

TEST(CompanionAnswer, RefusesTextsTheGrammarOrAPlugInCannotCarry)
{
    const Capabilities fine{"1", {{"A", {"a"}}}, 1000.0};
    std::vector<Capabilities> bad;
    // Quotes and brackets make up the separators that readAnswer searches for, and JSON does not
    // allow a raw tab or newline inside a string. Each text is tried as a tool name, a preset name
    // and the version.
    for (const char* name : {"with \"quote", "with [", "with ]", "tab\there", "nl\n"})
    {
        Capabilities tool = fine;
        tool.tools[0].name = name;
        bad.push_back(tool);
        Capabilities preset = fine;
        preset.tools[0].presets[0] = name;
        bad.push_back(preset);
        Capabilities version = fine;
        version.version = name;
        bad.push_back(version);
    }
    Capabilities longName = fine;
    longName.tools[0].name = std::string(100, 'n');
    bad.push_back(longName);
    Capabilities longVersion = fine;
    longVersion.version = std::string(20, 'v');
    bad.push_back(longVersion);
    Capabilities noTools = fine;
    noTools.tools.clear();
    bad.push_back(noTools);
    Capabilities manyTools = fine;
    manyTools.tools.assign(21, fine.tools[0]);
    bad.push_back(manyTools);
    Capabilities manyPresets = fine;
    manyPresets.tools[0].presets.assign(101, "p");
    bad.push_back(manyPresets);
    // Ten names of 99 characters are each short enough and few enough, so it is the joined length
    // of the group, 1019, that must be refused.
    Capabilities longGroup = fine;
    longGroup.tools[0].presets.assign(10, std::string(99, 'p')); // 10 x 101 + 9 commas
    bad.push_back(longGroup);
    Capabilities badRange = fine;
    badRange.rangeMax = -1.0;
    bad.push_back(badRange);

    for (const Capabilities& capabilities : bad)
    {
        // Starts filled, so the check below shows that a refusal clears the answer and does not
        // merely leave it alone.
        std::string answer = "stale";
        std::string error;
        EXPECT_FALSE(ComposeParametersAnswer(capabilities, answer, error));
        EXPECT_TRUE(answer.empty());
        EXPECT_FALSE(error.empty());
    }

    // The accepted side of the limits: 19 characters of version, 20 tools, names of 99 characters
    // and 100 presets in a group, each one less than a value refused above. The first group's 917
    // characters fit where 1019 did not.
    Capabilities limits = fine;
    limits.version = std::string(19, 'v');
    limits.tools.assign(20, {std::string(99, 'n'), std::vector<std::string>(100, "p")});
    limits.tools[0].presets.assign(9, std::string(99, 'p')); // 9 x 101 + 8 commas = 917
    std::string answer;
    std::string error;
    EXPECT_TRUE(ComposeParametersAnswer(limits, answer, error)) << error;
}

TEST(CompanionAnswer, TheProcessAnswerIsASingleLine)
{
    EXPECT_EQ(ProcessDoneAnswer(44100), "{\"result\":\"done\",\"frames\":44100}\n");
}

} // namespace
} // namespace calvento::companion
