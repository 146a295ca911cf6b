#include "launcher/LauncherCommandLine.h"

#include <cstring>

namespace calvento::launcher
{

const char kRuntimePath[] = "jre\\bin\\javaw.exe";
const char kOptionsText[] = "-XX:ErrorFile=NUL -classpath lib\\* com.morvane.calventodx.Main ";

namespace
{

// Blanks, tabs and the other control characters; NUL ends the text and is never one of them.
// Bytes of 0x80 and above are text in the code page, not white space.
bool isWhiteSpace(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte != 0 && byte <= ' ';
}

} // namespace

const char* argumentsText(const char* ownCommandLine)
{
    const char* p = ownCommandLine;
    bool quoted = false;
    while (*p != '\0' && (quoted || !isWhiteSpace(*p)))
    {
        if (*p == '"')
            quoted = !quoted;
        ++p;
    }
    while (isWhiteSpace(*p))
        ++p;
    return p;
}

std::string runtimeCommandLine(const std::string& runtimeProgram, const char* arguments)
{
    const bool quote =
        runtimeProgram.empty() || runtimeProgram.find_first_of(" \t") != std::string::npos;
    std::string line;
    line.reserve(runtimeProgram.size() + 3 + sizeof kOptionsText + std::strlen(arguments));
    if (quote)
        line += '"';
    line += runtimeProgram;
    if (quote)
        line += '"';
    line += ' ';
    line += kOptionsText;
    line += arguments;
    return line;
}

} // namespace calvento::launcher
