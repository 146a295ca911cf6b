#pragma once

#include <string>
#include <vector>

namespace calvento::process
{

// Splits a Windows command line into arguments the way the Microsoft C runtime builds argv:
//
// - The first token (the program name) ends at the first blank or tab outside double quotes;
//   quotes toggle and are dropped, backslashes are plain characters.
// - Further arguments are separated by blanks and tabs outside quotes. A double quote toggles
//   quoting; inside quotes, "" gives one literal quote. Backslashes are literal unless they
//   come before a quote: 2n backslashes + quote give n backslashes and a toggle, 2n+1
//   backslashes + quote give n backslashes and a literal quote.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

} // namespace calvento::process
