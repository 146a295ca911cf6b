// The program's commands as a person types them, end to end (see HostEndToEnd.h): what describe
// and params print, a person's mistakes with their one line and exit status, and every example
// of the help and the READMEs run as written.

#include "host/audio/WavWriter.h"
#include "tests/host/HostEndToEnd.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace calvento::test
{
namespace
{

namespace fs = std::filesystem;
using host::WavEncoding;

// A text with the line ends of Windows' text-mode output made plain.
std::string WithoutReturns(std::string text)
{
    // std::remove only shifts the kept characters to the front and returns the new end; the erase
    // then cuts off the leftover tail, so "a\r\n" becomes "a\n". Every return character goes, not
    // just those before a line feed.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Whether a command-line word is one of the commands that load the plug-in.
bool FindCommandName(const std::string& word)
{
    // The comparison is by content, as one side is a std::string. "state" and "help" are not in
    // the list, and neither is a misspelt word such as "rendr", so the mistakes test runs those
    // exactly as typed.
    for (const char* name : {"render", "tools", "editor", "params", "describe", "validate"})
        if (word == name)
            return true;
    return false;
}

TEST_F(HostEndToEnd, DescribeShowsTheEffectDescription)
{
    const RunResult result = host({"--plugin", kBundle, "describe"});
    // A failed run ends the test here, because the two later runs are compared with this one's
    // output.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The whole text is compared, so the order of the entries, the indentation and the single line
    // end after the last brace all count. A deliberate change to the description has to be
    // repeated here in full.
    EXPECT_EQ(result.out, R"({
  "effectID": "com.Morvane.aax.calvento",
  "names": [
    "Calvento",
    "Calvento",
    "Calvento",
    "Clvto",
    "Clv"
  ],
  "category": 128,
  "properties": [
    {
      "number": 11,
      "value": "MoRv"
    },
    {
      "number": 12,
      "value": "Calv"
    },
    {
      "number": 14,
      "value": "CVas"
    },
    {
      "number": 113,
      "value": 1
    },
    {
      "number": 114,
      "value": 1
    },
    {
      "number": 151,
      "value": 0
    },
    {
      "number": 110,
      "value": 1
    },
    {
      "number": 111,
      "value": 1
    },
    {
      "number": 102,
      "value": 1
    }
  ],
  "factories": [
    {
      "procedureID": 0,
      "creates": "effect parameters"
    },
    {
      "procedureID": 3,
      "creates": "host processor"
    },
    {
      "procedureID": 1,
      "creates": "effect GUI"
    }
  ],
  "package": {
    "manufacturer": "Morvane",
    "names": [
      "Calvento"
    ],
    "version": 1
  },
  "entryPoints": {
    "sdkVersion": "0x0000020200A32D42",
    "getClassFactory": -20009,
    "getClassFactoryResult": "AAX_ERROR_UNIMPLEMENTED",
    "registerComponent": 0,
    "registerComponentResult": "ACF_OK",
    "canUnloadNow": 0
  }
}
)");

    // Without --plugin the host loads the bundle built beside it.
    const RunResult beside = host({"describe"});
    EXPECT_EQ(beside.exitCode, 0) << beside.err;
    EXPECT_EQ(beside.out, result.out);

    // The bundle's library file itself loads as well as the bundle folder.
    const std::string library = kBundle + (kWindows ? "/Contents/x64/Calvento.aaxplugin"
                                                    : "/Contents/x86_64-linux/Calvento.so");
    // Here --plugin follows the command, while the first run puts it in front: both places must
    // give the same result.
    const RunResult direct = host({"describe", "--plugin", library});
    EXPECT_EQ(direct.exitCode, 0) << direct.err;
    EXPECT_EQ(direct.out, result.out);
}

TEST_F(HostEndToEnd, ParamsListsTheParametersOfANewInstance)
{
    const RunResult result = host({"--plugin", kBundle, "params"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // 46 identifiers go with the indices 0 to 45. The pieces below look at the first two and the
    // last three of them, so this count is what notices a parameter added or lost in between.
    EXPECT_EQ(Count(result.out, "\"identifier\""), 46u);
    // Adjacent literals join into one piece; only a comma starts the next. Each piece spans
    // several lines of the output, so it also fixes the order of the fields and their indentation.
    // For Par1 the default is 1 while the value is 0: the two are reported separately and need not
    // agree. The piece with the value 0.5 names no index, so a match at any parameter satisfies
    // it.
    for (const char* piece :
         {"\"index\": 0,\n    \"identifier\": \"MasterBypassID\",\n    \"name\": \"Bypass\",\n"
          "    \"default\": 0,\n    \"steps\": 2,\n    \"type\": 0,\n    \"typeName\": "
          "\"discrete\",\n"
          "    \"value\": 0,\n    \"display\": \"bypass\"",
          "\"index\": 1,\n    \"identifier\": \"Par1\",\n    \"name\": \"Par1\",\n    \"default\": "
          "1,\n"
          "    \"steps\": 1000,\n    \"type\": 1,\n    \"typeName\": \"continuous\",\n"
          "    \"value\": 0,\n    \"display\": \"0.00\"",
          "\"index\": 43,\n    \"identifier\": \"maxfr\",\n    \"name\": \"MaxFrq\",\n"
          "    \"default\": 0.5,\n    \"steps\": 100,",
          "\"value\": 0.5,\n    \"display\": \"0.50\"",
          "\"index\": 44,\n    \"identifier\": \"NTools\",\n    \"name\": \"NTools\",\n"
          "    \"default\": 0,\n    \"steps\": 20,",
          "\"index\": 45,\n    \"identifier\": \"Comm\",\n    \"name\": \"Comm\",\n"
          "    \"default\": 0,\n    \"steps\": 100,"})
    {
        EXPECT_NE(result.out.find(piece), std::string::npos) << piece;
    }
}

// A person's mistakes: each gives one line on standard error, saying what is wrong (and, for
// a usage error, where the help is), and its exit status; nothing on standard output, no file.
// The cases without a companion run first, then the same program with one.
TEST_F(HostEndToEnd, MistakesGiveOneLineAndTheirExitStatus)
{
    // A real input file, so that a case naming it fails for the mistake under test and not for a
    // missing recording.
    WriteWav(path("in.wav"), MakeAudio(1, 100, 48000, 4), WavEncoding::Pcm16);
    const std::string in = path("in.wav");
    const std::string out = path("out.wav");
    struct Case
    {
        // The words as a person types them after the program's name. The check adds --plugin
        // itself, so it does not belong here.
        std::vector<std::string> args;
        // 2 when the command line itself is wrong, 1 when the words are fine but a file, a folder
        // or the companion is not there.
        int exitCode;
        std::string line; // the whole line, without "calvento-host: " and the line end
    };
    // The render cases with status 2 end with this hint; those with status 1 do not, since the
    // help would not cure a missing folder or companion.
    const std::string renderHint = "; see 'calvento-host render --help'";
    // The last three cases need port 51121 to be unanswered, so this table has to be run before
    // the companion starts. Par1=2 and par1=1 fail for different reasons: the first has a value
    // outside 0 to 1, the second an identifier in the wrong case.
    const std::vector<Case> withoutCompanion = {
        {{},
         2,
         "no command given; the commands are render, tools, editor, state show, params, "
         "describe and validate; see 'calvento-host --help'"},
        {{"rendr", in, out},
         2,
         "unknown command \"rendr\" (did you mean render?); see 'calvento-host --help'"},
        {{"render", in, out, "c.wav"},
         2,
         "render takes one input and one output, or --in-place and the input alone (three "
         "given)" +
             renderHint},
        {{"render", in},
         2,
         "render takes one input and one output, or --in-place and the input alone (one given)" +
             renderHint},
        {{"render", in, out, "--block", "0"},
         2,
         "--block needs a whole number of frames from 1 to 1048576" + renderHint},
        {{"render", in, out, "--set", "Par1=2"},
         2,
         "--set Par1: the value must be a number from 0 to 1" + renderHint},
        {{"render", in, out, "--tols", "Gain"},
         2,
         "unknown option --tols (did you mean --tool?)" + renderHint},
        {{"render", in, out, "--tool", "Gain=-6 dB", "--tool", "Gain=+6 dB"},
         2,
         "--tool \"Gain\" given twice (\"Gain=-6 dB\" and \"Gain=+6 dB\"): a tool runs once, "
         "with one preset" +
             renderHint},
        {{"describe", "--report", path("r.json")},
         2,
         "--report applies only to render and validate; see 'calvento-host describe --help'"},
        {{"state", "show"},
         2,
         "state show takes one chunk file (none given); see 'calvento-host state --help'"},
        {{"tools", "extra"},
         2,
         "tools takes no arguments (one given: \"extra\"); see 'calvento-host tools --help'"},
        {{"help", "play"}, 2, "help: no command named \"play\"; see 'calvento-host --help'"},
        {{"render", in, out, "--set", "par1=1"},
         2,
         "--set par1: the plug-in has no parameter with that identifier (did you mean "
         "\"Par1\"?); 'calvento-host params' lists them" +
             renderHint},
        {{"render", in, path("nodir/o.wav")},
         1,
         "cannot write " + path("nodir/o.wav") + ": the folder " + path("nodir") +
             " does not exist"},
        {{"render", in, out, "--report", path("nodir/r.json")},
         1,
         "cannot write " + path("nodir/r.json") + ": the folder " + path("nodir") +
             " does not exist"},
        {{"render", path("none.wav"), out},
         1,
         "cannot read " + path("none.wav") + ": there is no such file"},
        {{"render", in, out, "--tool", "Gain"},
         1,
         "--tool \"Gain\": no companion application answers on localhost port 51121 (start it, "
         "or see README); the editor says \"Calvento DX app not installed?\""},
        {{"render", in, out, "--band", "100:2000"},
         1,
         "--band 100:2000: no companion application answers on localhost port 51121 (start it, "
         "or see README); the editor says \"Calvento DX app not installed?\""},
        {{"tools"},
         1,
         "no companion application answers on localhost port 51121 (start it, or see README); "
         "the editor says \"Calvento DX app not installed?\""},
    };
    // The tool names come from the companion, so a misspelt one can be told from a good one only
    // while it runs. With nobody answering, even the correct name "Gain" ends with status 1, as in
    // the table above.
    const std::vector<Case> withCompanion = {
        {{"render", in, out, "--tool", "Gian"},
         2,
         "--tool \"Gian\": the companion offers no tool of that name (did you mean \"Gain\"?); it "
         "offers \"DC removal\", \"Gain\", \"Polarity\", \"Fade in\", \"Fade out\", \"Peak "
         "normalise\"" +
             renderHint},
        {{"render", in, out, "--report", path("nodir/r.json"), "--tool", "Gain"},
         1,
         "cannot write " + path("nodir/r.json") + ": the folder " + path("nodir") +
             " does not exist"},
    };
    // The expectations inside do not stop the test, so one wrong message still lets the remaining
    // cases run and report.
    auto check = [this](const Case& c)
    {
        std::vector<std::string> args = c.args;
        // The first case has no words at all, and front() on an empty vector is undefined, hence
        // the test for empty. {"render", in} becomes {"--plugin", kBundle, "render", in}.
        if (!args.empty() && FindCommandName(args.front()))
            args.insert(args.begin(), {"--plugin", kBundle});
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << ::testing::PrintToString(args) << "\n"
                                               << result.err;
        // Equality rather than a search: a second line, a warning before the message or a missing
        // line end fails the case.
        EXPECT_EQ(WithoutReturns(result.err), "calvento-host: " + c.line + "\n")
            << ::testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
    };
    for (const Case& c : withoutCompanion)
        check(c);
    startCompanion();
    for (const Case& c : withCompanion)
        check(c);
    // One look after both tables covers every case: the argument names what may stay, so an
    // out.wav made by any of the refused renders would show up here.
    EXPECT_EQ(strayFiles({"in.wav"}), std::vector<std::string>{});
}

// Shell words of one example line: blanks split, double quotes group.
std::vector<std::string> ShellWords(const std::string& line)
{
    std::vector<std::string> words;
    std::string word;
    bool quoted = false;
    // Tells a word that is empty from no word at all: a pair of quotes with nothing between them
    // still counts as a word, while a blank after a blank does not.
    bool any = false;
    for (char c : line)
    {
        if (c == '"')
        {
            // The quote character itself is dropped and does not end the word, so Gain="-6 dB"
            // gives the one word Gain=-6 dB. Single quotes and backslashes have no special meaning
            // here and stay in the word.
            quoted = !quoted;
            any = true;
        }
        else if (c == ' ' && !quoted)
        {
            if (any)
                words.push_back(word);
            word.clear();
            any = false;
        }
        else
        {
            word += c;
            any = true;
        }
    }
    // The last word has no blank after it to close it, so it is added here.
    if (any)
        words.push_back(word);
    return words;
}

// The example lines ("calvento-host ...") of a text: in the help under "Examples:", in a
// README inside ```sh blocks.
std::vector<std::string> ExampleLines(const std::string& text)
{
    // The text is taken as it comes: cutting out the part after "Examples:" or the inside of a
    // block is left to the caller.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        const size_t at = line.find("calvento-host ");
        // The name must be the first thing on the line after blanks, so a sentence that mentions
        // the program is passed over. Lines with a bracket or COMMAND are usage patterns, not
        // something to run. The indentation is cut off, which makes the program's name the first
        // shell word.
        if (at != std::string::npos && line.find_first_not_of(' ') == at &&
            line.find('[') == std::string::npos && line.find("COMMAND") == std::string::npos)
            lines.push_back(line.substr(at));
        // For a last line without a line end, this goes one past the size and ends the loop.
        start = end + 1;
    }
    return lines;
}

// Every example of the help and of the READMEs' example blocks, run as written against the
// reference companion in a folder holding a stereo in.wav: each must succeed.
TEST_F(HostEndToEnd, EveryExampleInTheHelpAndTheReadmesWorks)
{
    WriteWav(path("in.wav"), MakeAudio(2, 24000, 48000, 11), WavEncoding::Pcm16);
    startCompanion();
    std::vector<std::string> examples;
    const std::string overview = host({"--help"}).out;
    for (const std::string& line : ExampleLines(overview.substr(overview.find("Examples:"))))
        examples.push_back(line);
    for (const char* command :
         {"render", "tools", "editor", "state", "params", "describe", "validate", "help"})
    {
        const std::string help = host({"help", command}).out;
        // find gives npos when the heading is missing, and substr would throw on that, so the
        // heading is checked first and the command at fault is named.
        ASSERT_NE(help.find("Examples:"), std::string::npos) << command;
        for (const std::string& line : ExampleLines(help.substr(help.find("Examples:"))))
            examples.push_back(line);
    }
    for (const char* readme :
         {CALVENTO_SOURCE_DIR "/README.md", CALVENTO_SOURCE_DIR "/host/README.md"})
    {
        const std::string text = ReadTextFile(readme);
        // An empty text would simply add no examples, and the README would drop out of the test
        // unnoticed.
        ASSERT_FALSE(text.empty()) << readme;
        size_t at = 0;
        while ((at = text.find("```sh\n", at)) != std::string::npos)
        {
            // The opening mark with its line end is six characters long. With it at 10 and the
            // closing mark at 50, the block is the 34 characters from 16 on, and the next search
            // starts at 53, past the closing mark.
            const size_t end = text.find("```", at + 6);
            for (const std::string& line : ExampleLines(text.substr(at + 6, end - at - 6)))
                examples.push_back(line);
            at = end + 3;
        }
    }
    // Without a lower bound, a changed heading or block mark could leave the list short or empty,
    // and the loop below would pass having run little or nothing.
    ASSERT_GE(examples.size(), 12u);
    for (const std::string& example : examples)
    {
        // The examples run in the order they were collected and share one folder, so files written
        // by one are there for the next.
        std::vector<std::string> args = ShellWords(example);
        args.erase(args.begin()); // the program
        // The examples name files in the working folder: here, the test's folder.
        for (std::string& arg : args)
        {
            // A word counts as a file name when it has a dot, does not start with a dash and holds
            // no equals sign, slash or blank: in.wav is moved into the test's folder, while
            // Par1=0.5 and --png stay as written.
            const size_t dot = arg.rfind('.');
            if (arg[0] != '-' && dot != std::string::npos &&
                arg.find_first_of("=/ ") == std::string::npos)
                arg = path(arg);
        }
        if (kWindows && std::find(args.begin(), args.end(), "--png") != args.end() &&
            std::getenv("DISPLAY") == nullptr)
            continue; // the Windows picture needs a desktop
        // No --plugin is added, so an example that does not name a bundle relies on the one built
        // beside the program, just as a reader's own call would.
        const RunResult result = host(args);
        EXPECT_EQ(result.exitCode, 0) << example << "\n" << result.err;
    }
}

} // namespace
} // namespace calvento::test
