/*
 * Checks the text handling behind the launcher on plain strings, without starting a process.
 * argumentsText finds where the arguments begin in a Windows command line, and runtimeCommandLine
 * joins the runtime's path, the fixed options text and those arguments. The first is driven by a
 * table of named cases, the second by single tests, and two of those chain both calls the way a
 * launch does.
 */
#include "launcher/LauncherCommandLine.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

using calvento::launcher::argumentsText;
using calvento::launcher::kOptionsText;
using calvento::launcher::runtimeCommandLine;

struct ArgumentsCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::string ownCommandLine;
    std::string expected;
};

// GoogleTest finds this overload by argument type and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ArgumentsCase& c, std::ostream* out)
{
    *out << c.name;
}

class ArgumentsText : public ::testing::TestWithParam<ArgumentsCase>
{
};

TEST_P(ArgumentsText, SkipsTheLauncherNameAndTheWhiteSpaceAfterIt)
{
    const ArgumentsCase& c = GetParam();
    const char* text = argumentsText(c.ownCommandLine.c_str());
    // Compares content first, then position: "launcher.exe a b" has 16 characters and "a b" has 3,
    // so the pointer must stand at offset 13. With no arguments it must stand on the terminating
    // NUL.
    EXPECT_EQ(std::string(text), c.expected);
    // The text is the tail of the launcher's own command line, not a copy.
    EXPECT_EQ(text, c.ownCommandLine.c_str() + (c.ownCommandLine.size() - c.expected.size()));
}

// A blank inside quotes belongs to the name, even when the quotes open in mid-name, and an
// unclosed quote makes the name swallow the rest. Outside quotes, blanks and control characters
// end the name and are skipped before the arguments, but blanks at the end of the arguments stay.
// Bytes from 0x80 up count as text, so in "launcher.exe\xa0x" the name runs to the end and nothing
// is left.
INSTANTIATE_TEST_SUITE_P(
    Launcher, ArgumentsText,
    ::testing::Values(
        ArgumentsCase{"Empty", "", ""}, ArgumentsCase{"NameOnly", "launcher.exe", ""},
        ArgumentsCase{"NameAndBlanksOnly", "launcher.exe   \t ", ""},
        ArgumentsCase{"QuotedNameOnly", "\"C:\\Program Files\\Calvento DX\\launcher.exe\"", ""},
        ArgumentsCase{"Plain", "launcher.exe a b", "a b"},
        ArgumentsCase{"QuotedNameWithBlanks",
                      "\"C:\\Program Files\\Calvento DX\\launcher.exe\" --open x.wav",
                      "--open x.wav"},
        ArgumentsCase{"QuotedNameWithTab", "\"C:\\a\tb\\launcher.exe\" x", "x"},
        ArgumentsCase{"QuotedPartOfName", "C:\\\"Program Files\"\\launcher.exe x", "x"},
        ArgumentsCase{"UnclosedQuote", "\"C:\\Program Files\\launcher.exe x y", ""},
        ArgumentsCase{"NameEndsAtTab", "launcher.exe\tx", "x"},
        ArgumentsCase{"TabsAndControlCharactersSkipped", "launcher.exe \t\x01\x1f\r\n x", "x"},
        ArgumentsCase{"ControlCharacterEndsName", "launcher.exe\x1fx", "x"},
        ArgumentsCase{"QuotesBlanksBackslashesKept",
                      "launcher.exe  \"a b\" c\\\\\"d\\\" \\\\server\\share\\ e\"\"f  ",
                      "\"a b\" c\\\\\"d\\\" \\\\server\\share\\ e\"\"f  "},
        ArgumentsCase{"HighBytesAreText", "launcher.exe \xe9t\xe9 \xa0x", "\xe9t\xe9 \xa0x"},
        ArgumentsCase{"HighByteRightAfterName", "launcher.exe\xa0x", ""},
        ArgumentsCase{"HighByteInName", "lanceur\xe9.exe x", "x"}),
    [](const ::testing::TestParamInfo<ArgumentsCase>& param) { return param.param.name; });

TEST(RuntimeCommandLine, WithoutArgumentsEndsWithTheMainClassAndOneBlank)
{
    // The options are spelled out here instead of taken from kOptionsText, so a change to that
    // constant shows up.
    EXPECT_EQ(runtimeCommandLine("C:\\Calvento\\jre\\bin\\javaw.exe", ""),
              "C:\\Calvento\\jre\\bin\\javaw.exe -XX:ErrorFile=NUL -classpath lib\\* "
              "com.morvane.calventodx.Main ");
}

TEST(RuntimeCommandLine, QuotesTheRuntimePathWhenItHoldsBlanksOrTabs)
{
    EXPECT_EQ(runtimeCommandLine("C:\\Program Files\\Calvento DX\\jre\\bin\\javaw.exe", "x"),
              "\"C:\\Program Files\\Calvento DX\\jre\\bin\\javaw.exe\" " +
                  std::string(kOptionsText) + "x");
    EXPECT_EQ(runtimeCommandLine("C:\\a\tb\\javaw.exe", ""),
              "\"C:\\a\tb\\javaw.exe\" " + std::string(kOptionsText));
    // An empty path still needs its quotes, or the first option would be read as the program name.
    EXPECT_EQ(runtimeCommandLine("", ""), "\"\" " + std::string(kOptionsText));
}

TEST(RuntimeCommandLine, PassesTheArgumentsOnVerbatim)
{
    // Holds doubled backslashes, an escaped quote and an unpaired quote at the end: adding or
    // removing any escaping would change it.
    const std::string arguments = "\"a b\" c\\\\\"d\\\" \\\\server\\share\\ e\"\"f \t \"";
    EXPECT_EQ(runtimeCommandLine("javaw.exe", arguments.c_str()),
              "javaw.exe " + std::string(kOptionsText) + arguments);
}

TEST(RuntimeCommandLine, FromTheLauncherCommandLineToTheRuntimeCommandLine)
{
    const std::string own =
        "\"C:\\Program Files\\Calvento DX\\launcher.exe\" \t \"My Song.wav\" -v";
    EXPECT_EQ(runtimeCommandLine("C:\\Program Files\\Calvento DX\\jre\\bin\\javaw.exe",
                                 argumentsText(own.c_str())),
              "\"C:\\Program Files\\Calvento DX\\jre\\bin\\javaw.exe\" -XX:ErrorFile=NUL "
              "-classpath lib\\* com.morvane.calventodx.Main \"My Song.wav\" -v");
}

TEST(RuntimeCommandLine, ImposesNoLengthLimit)
{
    // Far past the 32,767 characters Windows accepts for a command line: the line is built
    // whole, and the process start is what refuses it.
    const std::string arguments(100000, 'x');
    const std::string own = "launcher.exe " + arguments;
    const std::string line = runtimeCommandLine("javaw.exe", argumentsText(own.c_str()));
    EXPECT_EQ(line.size(), std::string("javaw.exe ").size() + std::string(kOptionsText).size() +
                               arguments.size());
    EXPECT_EQ(line.substr(line.size() - arguments.size()), arguments);
}

} // namespace
