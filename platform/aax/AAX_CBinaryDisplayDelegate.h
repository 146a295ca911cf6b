/*
 * Turns a two-state value into one of two stored labels and back, so a label written by
 * ValueToString reads back as the state it came from whenever the two labels differ.
 */
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"

// Shows one of two fixed texts; reads back exactly those texts (case-sensitive).
template <typename T> class AAX_CBinaryDisplayDelegate : public AAX_IDisplayDelegate<T>
{
public:
    using AAX_IDisplayDelegate<T>::ValueToString;

    AAX_CBinaryDisplayDelegate(const char* falseString, const char* trueString)
        : mFalseString(falseString), mTrueString(trueString)
    {
    }

    AAX_CBinaryDisplayDelegate* Clone() const override
    {
        return new AAX_CBinaryDisplayDelegate(*this);
    }

    bool ValueToString(T value, AAX_CString* text) const override
    {
        if (!text)
            return false;
        *text = value != T(false) ? mTrueString : mFalseString;
        return true;
    }

    bool StringToValue(const AAX_CString& text, T* value) const override
    {
        if (!value)
            return false;
        // The true text is tested first, so two equal texts read back as true; a text matching
        // neither leaves *value as it was.
        if (text == mTrueString)
            *value = T(true);
        else if (text == mFalseString)
            *value = T(false);
        else
            return false;
        return true;
    }

private:
    AAX_CString mFalseString;
    AAX_CString mTrueString;
};
