#include "host/cli/OptionValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace calvento::host
{

// A plain decimal number: optional sign, digits with an optional fraction (or a fraction
// alone), optional exponent. No blanks, hexadecimal forms, "inf" or "nan".
bool IsDecimalNumber(const std::string& text)
{
    auto digits = [&text](size_t& at)
    {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        {
            ++at;
        }
        return at - start;
    };
    size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        ++at;
    }
    size_t mantissa = digits(at);
    if (at < text.size() && text[at] == '.')
    {
        ++at;
        mantissa += digits(at);
    }
    if (mantissa == 0)
    {
        return false;
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E'))
    {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        {
            ++at;
        }
        if (digits(at) == 0)
        {
            return false;
        }
    }
    return at == text.size();
}

bool ParseValue(const std::string& text, double& value)
{
    if (!IsDecimalNumber(text))
    {
        return false;
    }
    // strtod reports ERANGE for results below the normal range too; those (subnormals, or 0
    // for what lies below them) are taken. Above the range it gives infinity, refused here.
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(value);
}

bool ParseWholeNumber(const std::string& text, long maximum, long& value)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size() && value <= maximum;
}

bool ParseCount(const std::string& text, int highest, int& count)
{
    if (text.empty() || text[0] < '0' || text[0] > '9')
    {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size() || value < 1 || value > highest)
    {
        return false;
    }
    count = static_cast<int>(value);
    return true;
}

} // namespace calvento::host
