#pragma once

#include "platform/aax/AAX_CString.h"

#include <cstdint>

// Turns a parameter's value into the text that the host shows, and a text that the host
// hands in back into a value. Copied into each parameter (Clone) and never shared.
template <typename T> class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual AAX_IDisplayDelegate* Clone() const = 0;
    virtual bool ValueToString(T value, AAX_CString* text) const = 0;
    // As above, cut to at most maxChars characters when maxChars is positive.
    bool ValueToString(T value, int32_t maxChars, AAX_CString* text) const
    {
        if (!ValueToString(value, text))
            return false;
        if (maxChars > 0 && text->Length() > static_cast<uint32_t>(maxChars))
            *text = AAX_CString(text->StdString().substr(0, static_cast<size_t>(maxChars)));
        return true;
    }
    // False, with *value untouched, for a text that is no value.
    virtual bool StringToValue(const AAX_CString& text, T* value) const = 0;
};
