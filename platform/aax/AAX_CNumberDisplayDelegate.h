#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

// A number in fixed notation with Precision digits after the point (0.24 shows "0.24", 1 shows
// "1.00"). Reading accepts a decimal number with optional surrounding spaces; anything else,
// and values that are not finite, are refused.
template <typename T, uint32_t Precision = 2>
class AAX_CNumberDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    using AAX_IDisplayDelegate<T>::ValueToString;

    AAX_CNumberDisplayDelegate* Clone() const override
    {
        return new AAX_CNumberDisplayDelegate(*this);
    }

    bool ValueToString(T value, AAX_CString* text) const override
    {
        if (!text)
            return false;
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.*f", static_cast<int>(Precision),
                      static_cast<double>(value));
        text->Set(buffer);
        return true;
    }

    bool StringToValue(const AAX_CString& text, T* value) const override
    {
        if (!value)
            return false;
        const char* begin = text.Get();
        char* end = nullptr;
        errno = 0;
        const double parsed = std::strtod(begin, &end);
        if (end == begin || errno == ERANGE || !std::isfinite(parsed))
            return false;
        while (*end != '\0' && std::isspace(static_cast<unsigned char>(*end)))
            ++end;
        if (*end != '\0')
            return false;
        const double lo = static_cast<double>(std::numeric_limits<T>::lowest());
        const double hi = static_cast<double>(std::numeric_limits<T>::max());
        *value = static_cast<T>(std::clamp(parsed, lo, hi));
        return true;
    }
};
