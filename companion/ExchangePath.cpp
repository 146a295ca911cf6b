/*
 * Decides by text alone whether a path names an exchange file in the expected folder; the file
 * system is not touched. CheckExchangePath first brings the separators into the form of the given
 * PathStyle, then tests the whole path, the file name and the folder part in turn, and stops at
 * the first test that fails. The folder is compared with the result of ExpectedExchangeFolder, so
 * both sides pass through the same normalisation.
 */
#include "companion/ExchangePath.h"

#include "plugin/protocol/ExchangeNames.h"

#include <cstddef>

namespace calvento::companion
{
namespace
{

constexpr const char* kNamePrefix = kExchangeFileStem;
constexpr const char* kNameSuffix = kExchangeFileExtension;
constexpr std::size_t kMaxIndexDigits = 9;

// With slashSeparates false the text stays as it is, so on POSIX a backslash remains an ordinary
// character of a name.
std::string normalised(const std::string& path, const PathStyle& style)
{
    std::string result = path;
    if (style.slashSeparates)
    {
        for (char& c : result)
        {
            if (c == '/')
                c = style.separator;
        }
    }
    return result;
}

// Changes ASCII letters only, whatever the locale; bytes of multi-byte characters pass through
// untouched.
char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameFolder(const std::string& a, const std::string& b, const PathStyle& style)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        if (style.ignoreCase ? Lower(a[i]) != Lower(b[i]) : a[i] != b[i])
            return false;
    }
    return true;
}

bool isExchangeName(const std::string& name)
{
    const std::string prefix = kNamePrefix;
    const std::string suffix = kNameSuffix;
    // The <= demands at least one character between prefix and suffix, and keeps the subtraction
    // below from wrapping. Case counts here even in the Windows style.
    if (name.size() <= prefix.size() + suffix.size() ||
        name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    const std::size_t digits = name.size() - prefix.size() - suffix.size();
    // The largest index, 999999999, fits a 32-bit int. Leading zeros pass, as in 007.
    if (digits > kMaxIndexDigits)
        return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + digits; ++i)
    {
        if (name[i] < '0' || name[i] > '9')
            return false;
    }
    return true;
}

bool hasDotPart(const std::string& path, char separator)
{
    std::size_t start = 0;
    // The <= lets the empty part after a trailing separator be looked at; substr accepts a start
    // equal to the size. The last part sets start to size + 1, which ends the loop.
    while (start <= path.size())
    {
        std::size_t end = path.find(separator, start);
        if (end == std::string::npos)
            end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace

PathStyle WindowsPathStyle()
{
    return {'\\', true, true};
}

PathStyle PosixPathStyle()
{
    return {'/', false, false};
}

PathStyle NativePathStyle()
{
#ifdef _WIN32
    return WindowsPathStyle();
#else
    return PosixPathStyle();
#endif
}

std::string ExpectedExchangeFolder(const std::string& profileFolder, const PathStyle& style)
{
    std::string folder = normalised(profileFolder, style);
    // Stops at one character so that the root "/" survives; it then gets no second separator and
    // yields "/Calvento DX".
    while (folder.size() > 1 && folder.back() == style.separator)
        folder.pop_back();
    if (!folder.empty() && folder.back() != style.separator)
        folder += style.separator;
    return folder + kCompanionFolderName;
}

CheckedPath CheckExchangePath(const std::string& path, const std::string& profileFolder,
                              const PathStyle& style)
{
    CheckedPath checked;
    const std::string candidate = normalised(path, style);
    // A system call that takes a C string would stop at the NUL and open a different path from the
    // one checked.
    if (candidate.find('\0') != std::string::npos)
    {
        checked.reason = "the input path holds a NUL character";
        return checked;
    }
    if (hasDotPart(candidate, style.separator))
    {
        checked.reason = "the input path holds a . or .. part";
        return checked;
    }
    const std::size_t last = candidate.rfind(style.separator);
    const std::string name = last == std::string::npos ? candidate : candidate.substr(last + 1);
    if (!isExchangeName(name))
    {
        checked.reason = "the input is not named Calvento_interface_<n>.wav";
        return checked;
    }
    const std::string folder =
        last == std::string::npos ? std::string() : candidate.substr(0, last);
    // An empty profile would make the expected folder a relative one, so it is refused before the
    // comparison.
    if (profileFolder.empty() ||
        !sameFolder(folder, ExpectedExchangeFolder(profileFolder, style), style))
    {
        checked.reason = "the input is not in the Calvento DX folder of the user's profile";
        return checked;
    }
    // Reached only when all tests passed; a refused path leaves path, folder and name empty.
    checked.accepted = true;
    checked.path = candidate;
    checked.folder = folder;
    checked.name = name;
    return checked;
}

} // namespace calvento::companion
