/*
 * Checks how words typed after the program's name become a command, its options or a refusal, and
 * what the help texts contain, without starting the program. The tests pass a word list through
 * Parse to ParseCommandLine, then read either `line`, when `ok` is set, or `error`. They share no
 * state and can run in any order. The help test walks the kCommands and kOptions tables, so a row
 * added there is checked without an edit here, while the refusal tables below must be extended by
 * hand.
 */
#include "host/cli/CommandLine.h"
#include "host/output/Wording.h"

#include <gtest/gtest.h>

namespace calvento::host
{
namespace
{

// Takes the list by value so that a test can write the words in braces. The program's own name is
// not among them: the first word is already the command or an option.
ParsedCommandLine Parse(std::vector<std::string> args)
{
    return ParseCommandLine(args);
}

TEST(CommandLine, ReadsEveryCommandAndOption)
{
    // Both spellings of a value are mixed on purpose. In "--set=Men1=0.03" the first '=' ends the
    // option's name and the second parts the ID from its value, so splitting at the last one would
    // break it.
    ParsedCommandLine parsed =
        Parse({"--plugin", "/x/Calvento.aaxplugin", "render", "in.wav", "out.wav", "--set",
               "Par1=1", "--set=Men1=0.03", "--state", "a.chunk", "--save-state=b.chunk", "--block",
               "512", "--report", "r.json"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // A reference into `parsed`, so it would show the new contents once `parsed` is assigned
    // again; the later blocks read parsed.line instead.
    const CommandLine& line = parsed.line;
    EXPECT_EQ(line.command, Command::Render);
    EXPECT_EQ(line.pluginPath, "/x/Calvento.aaxplugin");
    EXPECT_EQ(line.render.input, "in.wav");
    EXPECT_EQ(line.render.output, "out.wav");
    // Asserted, not expected, because indexing a shorter vector below would be undefined.
    ASSERT_EQ(line.render.choices.settings.size(), 2u);
    EXPECT_EQ(line.render.choices.settings[0].id, "Par1");
    EXPECT_EQ(line.render.choices.settings[0].value, 1.0);
    EXPECT_EQ(line.render.choices.settings[1].id, "Men1");
    // Compared exactly: the text must give the same double as the literal 0.03, with no detour
    // through float.
    EXPECT_EQ(line.render.choices.settings[1].value, 0.03);
    EXPECT_EQ(line.render.choices.stateFile, "a.chunk");
    EXPECT_EQ(line.render.saveStateFile, "b.chunk");
    EXPECT_EQ(line.render.blockFrames, 512);
    EXPECT_EQ(line.render.reportFile, "r.json");

    // The defaults: 1024 frames a block, and an empty plug-in path when --plugin is absent.
    parsed = Parse({"render", "in.wav", "out.wav"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.line.render.blockFrames, 1024);
    EXPECT_TRUE(parsed.line.pluginPath.empty());

    parsed = Parse({"describe", "--plugin=p"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.line.command, Command::Describe);
    EXPECT_EQ(parsed.line.pluginPath, "p");

    parsed = Parse({"editor", "--window", "--set", "Par1=1"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.command, Command::Editor);
    EXPECT_TRUE(parsed.line.editor.window);
    EXPECT_EQ(parsed.line.editor.choices.settings.size(), 1u);
    EXPECT_TRUE(parsed.line.render.choices.settings.empty()); // each command has its own
    EXPECT_FALSE(Parse({"editor"}).line.editor.window);

    parsed = Parse({"params"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.line.command, Command::Params);

    parsed = Parse({"state", "show", "saved.chunk"});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.line.command, Command::StateShow);
    EXPECT_EQ(parsed.line.stateShow.chunkFile, "saved.chunk");

    // The seed is 2^64 - 1, the largest unsigned 64-bit value, which a signed integer or a double
    // on the way would not keep. A repeated --only adds to the list in the order given, where a
    // repeated --seed is refused.
    parsed = Parse({"validate", "--strictness", "9", "--seed=18446744073709551615", "--only",
                    "state", "--only", "editor", "--report", "v.json"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.command, Command::Validate);
    EXPECT_EQ(parsed.line.validate.strictness, 9);
    EXPECT_TRUE(parsed.line.validate.seedGiven);
    EXPECT_EQ(parsed.line.validate.seed, 18446744073709551615ull);
    // The outer parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(parsed.line.validate.onlyChecks, (std::vector<std::string>{"state", "editor"}));
    EXPECT_EQ(parsed.line.validate.reportFile, "v.json");
    EXPECT_TRUE(parsed.line.render.reportFile.empty());
    EXPECT_EQ(Parse({"validate"}).line.validate.strictness, 5);
    // Whether a seed was given is kept apart from its value, so no seed number has to stand for
    // "none".
    EXPECT_FALSE(Parse({"validate"}).line.validate.seedGiven);

    // After "--" a word is a file name even if it starts with a dash.
    parsed = Parse({"render", "--", "-in.wav", "--out.wav"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.render.input, "-in.wav");
    EXPECT_EQ(parsed.line.render.output, "--out.wav");

    // Asking for help wins over the check of the file names, which would otherwise refuse this
    // render.
    for (const char* help : {"--help", "-h"})
    {
        parsed = Parse({"render", help});
        ASSERT_TRUE(parsed.ok);
        EXPECT_EQ(parsed.line.command, Command::Help);
    }
}

TEST(CommandLine, ReadsSeveralInputsAndTheJobCount)
{
    // With --out-dir each file name is an input and goes to `inputs`, leaving the single `input`
    // empty. "-proc" shows that the word after --suffix is its value despite the dash.
    ParsedCommandLine parsed = Parse({"render", "--out-dir", "out", "a.wav", "b.flac", "--suffix",
                                      "-proc", "--jobs", "3", "--tool", "Gain"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.render.outDir, "out");
    EXPECT_EQ(parsed.line.render.inputs, (std::vector<std::string>{"a.wav", "b.flac"}));
    EXPECT_EQ(parsed.line.render.suffix, "-proc");
    EXPECT_EQ(parsed.line.render.jobs, 3);
    EXPECT_TRUE(parsed.line.render.input.empty());

    parsed = Parse({"render", "in.wav", "out.wav"});
    ASSERT_TRUE(parsed.ok);
    // Zero can only mean that no count was given, since "--jobs 0" is refused.
    EXPECT_EQ(parsed.line.render.jobs, 0); // the processor count
    EXPECT_GE(DefaultJobs(), 1);
    EXPECT_TRUE(parsed.line.render.inputs.empty());
}

TEST(CommandLine, RefusesMistakesWithAReason)
{
    // `reason` is a part of the message, not the whole, so a row breaks only when the words it
    // quotes change.
    struct Case
    {
        std::vector<std::string> args;
        const char* reason;
    };
    // Some rows sit just past a limit: strictness 0 and 11 around 1 to 10, and a seed of 2^64, one
    // more than the largest. "nan" has its own row because every ordered comparison with it is
    // false, so a test for "below 0 or above 1" alone would let it in.
    const Case cases[] = {
        {{}, "no command"},
        {{"play"}, "unknown command"},
        {{"describe", "extra"}, "takes no arguments"},
        {{"render", "in.wav"},
         "render takes one input and one output, or --in-place and the "
         "input alone (one given)"},
        {{"render", "in.wav", "out.wav", "more.wav"}, "(three given)"},
        {{"render", "a.wav", "b.wav", "--tool", "Gain=-6 dB", "--tool", "Gain=+6 dB"},
         "--tool \"Gain\" given twice"},
        {{"render", "a.wav", "b.wav", "--tols", "Gain"},
         "unknown option --tols (did you mean --tool?)"},
        {{"rendr", "a.wav", "b.wav"}, "unknown command \"rendr\" (did you mean render?)"},
        {{"tools", "--block", "5"}, "--block applies only to render"},
        {{"describe", "--json"}, "--json applies only to tools"},
        {{"render", "a.wav", "b.wav", "--quiet=yes"}, "--quiet takes no value"},
        {{"help", "play"}, "help: no command named \"play\""},
        {{"render", "-", "out.wav"}, "standard input"},
        {{"render", "in.wav", "out.wav", "--set"}, "--set needs a value"},
        {{"render", "in.wav", "out.wav", "--set", "Par1"}, "ID=VALUE"},
        {{"render", "in.wav", "out.wav", "--set", "=1"}, "ID=VALUE"},
        {{"render", "in.wav", "out.wav", "--set", "Par1=on"}, "from 0 to 1"},
        {{"render", "in.wav", "out.wav", "--set", "Par1=1.5"}, "from 0 to 1"},
        {{"render", "in.wav", "out.wav", "--set", "Par1=-0.1"}, "from 0 to 1"},
        {{"render", "in.wav", "out.wav", "--set", "Par1=nan"}, "from 0 to 1"},
        {{"render", "in.wav", "out.wav", "--set", "Par1=0.5x"}, "from 0 to 1"},
        {{"render", "in.wav", "out.wav", "--block", "0"}, "--block"},
        {{"render", "in.wav", "out.wav", "--block", "-5"}, "--block"},
        {{"render", "in.wav", "out.wav", "--block", "12k"}, "--block"},
        {{"render", "in.wav", "out.wav", "--block", "99999999999"}, "--block"},
        {{"render", "in.wav", "out.wav", "--state", "a", "--state", "b"}, "given twice"},
        {{"render", "in.wav", "out.wav", "--report="}, "needs a file name"},
        {{"render", "in.wav", "out.wav", "--verbose"}, "--verbose applies only with --version"},
        {{"describe", "--set", "Par1=1"}, "--set applies only to render"},
        {{"params", "--block", "64"}, "--block applies only to render"},
        {{"editor", "--window=yes"}, "--window takes no value"},
        {{"render", "in.wav", "out.wav", "--window"}, "--window applies only to editor"},
        {{"validate", "--strictness", "0"}, "from 1 to 10"},
        {{"validate", "--strictness", "11"}, "from 1 to 10"},
        {{"validate", "--seed", "-1"}, "--seed needs"},
        {{"validate", "--seed", "18446744073709551616"}, "--seed needs"},
        {{"validate", "--seed", "1", "--seed", "2"}, "given twice"},
        {{"validate", "extra"}, "takes no arguments"},
        {{"validate", "--set", "Par1=1"}, "--set applies only to render and editor"},
        {{"render", "in.wav", "out.wav", "--only", "state"}, "--only applies only to validate"},
        {{"editor", "--report", "r.json"}, "--report applies only to render and validate"},
        {{"state", "show"}, "state show takes one chunk file (none given)"},
        {{"state", "dump", "x"}, "state show FILE"},
        {{"render", "in.wav", "out.wav", "--jobs", "0"}, "--jobs needs a whole number"},
        {{"render", "in.wav", "out.wav", "--jobs", "two"}, "--jobs needs a whole number"},
        {{"render", "in.wav", "out.wav", "--jobs", "2", "--jobs", "3"}, "--jobs given twice"},
        {{"editor", "--jobs", "2"}, "--jobs applies only to render"},
        {{"render", "--out-dir", "out"}, "at least one input"},
        {{"render", "--out-dir", "out", "a.wav", "-"}, "standard input"},
        {{"render", "in.wav", "out.wav", "--suffix", "-x"}, "only with --out-dir"},
        {{"render", "--out-dir", "o", "a.wav", "--suffix", "x/y"}, "path separator"},
        {{"render", "--out-dir", "o", "a.wav", "--suffix", "a", "--suffix", "b"}, "given twice"},
    };
    // Expectations rather than assertions, so one run reports each row that fails, with its words
    // printed to find it by.
    for (const Case& c : cases)
    {
        const ParsedCommandLine parsed = Parse(c.args);
        EXPECT_FALSE(parsed.ok) << ::testing::PrintToString(c.args);
        EXPECT_NE(parsed.error.find(c.reason), std::string::npos)
            << ::testing::PrintToString(c.args) << " -> " << parsed.error;
    }
}

// The accepted spelling is narrower than that of strtod, which also skips leading white space and
// reads hexadecimal, infinity and NaN.
TEST(CommandLine, SetValuesAreDecimalNumbersFrom0To1)
{
    struct Case
    {
        const char* text;
        bool accepted;
        double value;
    };
    // Very small and very large exponents part ways: "1e-400" rounds to 0 and is taken, "1e400" is
    // beyond every double and refused. Treating any range error as a mistake would lose the first.
    // "-0" passes because negative zero equals 0.0.
    const Case cases[] = {
        {"0", true, 0.0},
        {"1", true, 1.0},
        {"0.5", true, 0.5},
        {".25", true, 0.25},
        {"1.", true, 1.0},
        {"+0.75", true, 0.75},
        {"-0", true, 0.0},
        {"3e-2", true, 0.03},
        {"1E-1", true, 0.1},
        {"5e-324", true, 5e-324},     // the smallest subnormal
        {"2.2e-308", true, 2.2e-308}, // below the normal range
        {"1e-400", true, 0.0},        // below every double: rounds to 0
        {"0x1p-1", false, 0.0},
        {"0X.8", false, 0.0},
        {" 0.5", false, 0.0},
        {"\t0.5", false, 0.0},
        {"0.5 ", false, 0.0},
        {"inf", false, 0.0},
        {"-infinity", false, 0.0},
        {"nan", false, 0.0},
        {"NAN(1)", false, 0.0},
        {"", false, 0.0},
        {".", false, 0.0},
        {"+", false, 0.0},
        {"1e", false, 0.0},
        {"1e+", false, 0.0},
        {"e5", false, 0.0},
        {"0.5.1", false, 0.0},
        {"1,5", false, 0.0},
        {"1e400", false, 0.0},
        {"1.0000001", false, 0.0},
    };
    for (const Case& c : cases)
    {
        const ParsedCommandLine parsed =
            Parse({"render", "in.wav", "out.wav", "--set", std::string("Men1=") + c.text});
        // An empty text makes "Men1=", which has an ID and so fails on its value, unlike "=1"
        // above, which fails on the ID=VALUE form.
        EXPECT_EQ(parsed.ok, c.accepted) << '"' << c.text << "\" -> " << parsed.error;
        if (!c.accepted)
        {
            EXPECT_NE(parsed.error.find("from 0 to 1"), std::string::npos) << parsed.error;
        }
        else if (parsed.ok)
        {
            // Reached only if the parse succeeded; a wrongly refused row was already reported and
            // has no setting to read.
            ASSERT_EQ(parsed.line.render.choices.settings.size(), 1u);
            EXPECT_EQ(parsed.line.render.choices.settings[0].value, c.value) << c.text;
        }
    }
}

TEST(CommandLine, UsageNamesEveryCommandAndTheExitStatuses)
{
    const std::string usage = UsageText();
    // The last text spans a line break, so rewrapping the usage text fails here even if its words
    // stay the same.
    for (const char* text : {"describe", "params", "render IN OUT", "state show FILE", "tools",
                             "help [COMMAND]", "--plugin", "--version", "Exit status: 0",
                             "2 usage error", "3 a\nchannel passed its audio through"})
    {
        EXPECT_NE(usage.find(text), std::string::npos) << text;
    }
}

// Every option a command takes shows in its help, and no other; every help has examples and
// lines that fit a terminal.
TEST(CommandLine, EachCommandsHelpListsItsOwnOptions)
{
    for (size_t c = 0; c < kCommandCount; ++c)
    {
        const CommandRow& command = kCommands[c];
        const std::string help = CommandHelpText(command);
        for (size_t o = 0; o < kOptionCount; ++o)
        {
            const OptionRow& option = kOptions[o];
            // All bits set marks an option that belongs to every command; those are left out of
            // the comparison.
            if (option.commands == ~0u)
                continue;
            // The line start and the space or line end after the name make this a match of the
            // whole name, so an option is not found inside a longer one or in running text.
            const bool listed =
                help.find(std::string("\n  ") + option.name + " ") != std::string::npos ||
                help.find(std::string("\n  ") + option.name + "\n") != std::string::npos;
            // `commands` is a mask with one bit per command. Comparing for equality fails both
            // ways: an option the command takes but does not list, and one it lists but does not
            // take.
            EXPECT_EQ(listed, (option.commands & command.bit) != 0)
                << command.name << " " << option.name;
        }
        EXPECT_NE(help.find("Examples:\n  calvento-host "), std::string::npos) << command.name;
        size_t start = 0;
        // Walks the lines. For "ab\ncd" it takes "ab", moves to 3, finds no further break, takes
        // "cd" and ends at the size, 5. On that last line substr cuts the overlong count to what
        // is left.
        while (start < help.size())
        {
            const size_t end = help.find('\n', start);
            const std::string line = help.substr(start, end - start);
            if (line.rfind("  calvento-host ", 0) != 0) // examples stay whole
            {
                EXPECT_LE(line.size(), 80u) << command.name << ": " << line;
            }
            start = end == std::string::npos ? help.size() : end + 1;
        }
        const ParsedCommandLine asked = Parse({command.name, "--help"});
        ASSERT_TRUE(asked.ok);
        EXPECT_EQ(asked.line.command, Command::Help);
        // "help --help" asks for the general usage, so its topic is empty; elsewhere the topic is
        // the command's name.
        EXPECT_EQ(asked.line.helpTopic, command.command == Command::Help ? "" : command.name);
    }
    const ParsedCommandLine helpRender = Parse({"help", "render"});
    ASSERT_TRUE(helpRender.ok);
    EXPECT_EQ(helpRender.line.helpTopic, "render");
    EXPECT_EQ(Parse({"--version"}).line.command, Command::Version);
}

TEST(CommandLine, CloseNamesPreferTheSameWordInOtherCase)
{
    // "par1" gives Par1 alone although Par2 is nearly as close, as a match in all but case settles
    // it. "Par" is equally far from both, so both come back, in the order of `ids`. "Volume" gets
    // an empty list rather than a poor guess.
    const std::vector<std::string> ids = {"Par1", "Par2", "Men1", "NTools", "Comm"};
    EXPECT_EQ(CloseMatches("par1", ids), std::vector<std::string>{"Par1"});
    EXPECT_EQ(CloseMatches("Pra1", ids), (std::vector<std::string>{"Par1"}));
    EXPECT_EQ(CloseMatches("Par", ids), (std::vector<std::string>{"Par1", "Par2"}));
    EXPECT_EQ(CloseMatches("Volume", ids), std::vector<std::string>{});
}

} // namespace
} // namespace calvento::host
