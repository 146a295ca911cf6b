/*
 * Converts text between UTF-8 and UTF-16 with two calls each way, the first to measure and the
 * second to fill.
 */
#include "platform/vstgui/win/Utf8Text.h"

#include <windows.h>

namespace VSTGUI::win
{

std::wstring wideFromUtf8(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    // The length includes the terminating null, so "abc" measures 4 and is cut to 3 below; 0 means
    // failure.
    if (length <= 1)
        return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

std::string utf8FromWide(const wchar_t* text, int length)
{
    if (text == nullptr || length <= 0)
        return std::string();
    // An explicit length means no terminator is added, so nothing is trimmed.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &utf8[0], size, nullptr, nullptr);
    return utf8;
}

} // namespace VSTGUI::win
