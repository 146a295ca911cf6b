#pragma once

// How the command line reads the values of its options: numbers written plainly, whole
// numbers and counts within their limits.

#include <string>

namespace calvento::host
{

// A plain decimal number: optional sign, digits with an optional fraction (or a fraction
// alone), optional exponent. No blanks, hexadecimal forms, "inf" or "nan".
bool IsDecimalNumber(const std::string& text);
// A plain decimal number that is finite as a double.
bool ParseValue(const std::string& text, double& value);
// A whole number of decimal digits alone, at most `maximum`.
bool ParseWholeNumber(const std::string& text, long maximum, long& value);
// A whole number of decimal digits alone, from 1 to `highest`.
bool ParseCount(const std::string& text, int highest, int& count);

} // namespace calvento::host
