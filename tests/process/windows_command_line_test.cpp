/*
 * Feeds command lines to SplitWindowsCommandLine and compares the arguments that come back. Each
 * SplitCase in the table becomes a test of its own, labelled by its name. The first argument is
 * the program name, which follows simpler rules than the rest.
 */
#include "platform/process/WindowsCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using Arguments = std::vector<std::string>;

struct SplitCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    std::string commandLine;
    Arguments expected;
};

// GoogleTest finds this by the argument's type and prints the case name instead of the struct's
// raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out)
{
    *out << c.name;
}

class SplitWindowsCommandLine : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitWindowsCommandLine, FollowsTheCRuntimeRules)
{
    EXPECT_EQ(calvento::process::SplitWindowsCommandLine(GetParam().commandLine),
              GetParam().expected);
}

// In the program name quotes just toggle and backslashes stay literal. Later, backslashes count
// only before a quote: the two in `a\\"b c"` become one and the quote opens a quoted part, giving
// `a\b c`. The three in `a\\\"b c` become one plus a literal quote, so the blank still splits. An
// empty line yields one empty name, not an empty list.
INSTANTIATE_TEST_SUITE_P(
    Process, SplitWindowsCommandLine,
    ::testing::Values(
        SplitCase{"Empty", "", {""}}, SplitCase{"NameOnly", "prog", {"prog"}},
        SplitCase{"BlanksAndTabsSeparate", "prog  a\tb \t c  ", {"prog", "a", "b", "c"}},
        SplitCase{"QuotedNameKeepsBackslashes",
                  "\"C:\\Program Files\\x\\\" a",
                  {"C:\\Program Files\\x\\", "a"}},
        SplitCase{"QuotesToggleInName",
                  "C:\\\"Program Files\"\\p.exe a",
                  {"C:\\Program Files\\p.exe", "a"}},
        SplitCase{"QuotedArgument", "p \"a b\" c", {"p", "a b", "c"}},
        SplitCase{"QuotesInsideAnArgument", "p a\"b c\"d", {"p", "ab cd"}},
        SplitCase{"EmptyQuotedArgument", "p \"\" x", {"p", "", "x"}},
        SplitCase{"BackslashesWithoutQuoteAreLiteral", "p a\\\\b\\ c\\", {"p", "a\\\\b\\", "c\\"}},
        SplitCase{"EvenBackslashesBeforeQuote", "p a\\\\\"b c\"", {"p", "a\\b c"}},
        SplitCase{"OddBackslashesBeforeQuote", "p a\\\\\\\"b c", {"p", "a\\\"b", "c"}},
        SplitCase{"EscapedQuote", "p \\\"a\\\"", {"p", "\"a\""}},
        SplitCase{"DoubledQuoteInsideQuotes", "p \"a\"\"b\" c", {"p", "a\"b", "c"}},
        SplitCase{"UnclosedQuoteRunsToTheEnd", "p \"a b  ", {"p", "a b  "}},
        SplitCase{"TrailingBackslashesInQuotes", "p \"C:\\dir\\\\\" x", {"p", "C:\\dir\\", "x"}},
        SplitCase{"RuntimeLine",
                  "\"C:\\Calvento DX\\jre\\bin\\javaw.exe\" -XX:ErrorFile=NUL -classpath lib\\* "
                  "com.morvane.calventodx.Main \"My Song.wav\"",
                  {"C:\\Calvento DX\\jre\\bin\\javaw.exe", "-XX:ErrorFile=NUL", "-classpath",
                   "lib\\*", "com.morvane.calventodx.Main", "My Song.wav"}}),
    [](const ::testing::TestParamInfo<SplitCase>& param) { return param.param.name; });

} // namespace
