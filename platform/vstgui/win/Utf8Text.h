#pragma once

// The toolkit's texts are UTF-8; Windows takes and gives text through its wide-character
// calls. Invalid UTF-8 turns into replacement characters rather than failing.

#include <string>

namespace VSTGUI::win
{

// text (null: empty) as UTF-16 for the wide-character calls.
std::wstring wideFromUtf8(const char* text);
// length wide characters at text (null or 0: empty) as UTF-8.
std::string utf8FromWide(const wchar_t* text, int length);

} // namespace VSTGUI::win
