/*
 * Stores a real value and its default in atomics and translates at the edges: the taper maps
 * between normalized and real values, the display between real values and text. The normalized,
 * text and typed setters all end in SetValue or SetDefaultValue, which pass the value through the
 * taper's ConstrainRealValue before storing it. Typed access goes through Get and Set, which
 * decide at compile time whether the requested type is T.
 */
#pragma once

#include "platform/aax/AAX_IDisplayDelegate.h"
#include "platform/aax/AAX_IParameter.h"
#include "platform/aax/AAX_ITaperDelegate.h"

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <type_traits>

// A parameter holding a value of type T (float, double or bool). It copies the identifier,
// the name and both delegates. A new parameter is continuous with 128 steps and starts at its
// default value.
template <typename T> class AAX_CParameter : public AAX_IParameter
{
    static_assert(std::is_same_v<T, float> || std::is_same_v<T, double> || std::is_same_v<T, bool>,
                  "AAX_CParameter holds float, double or bool");

public:
    // A null identifier becomes the empty text. The default is constrained first and the value
    // then copies it, so both start inside the taper's range even if defaultValue lies outside.
    AAX_CParameter(AAX_CParamID identifier, const AAX_CString& name, T defaultValue,
                   const AAX_ITaperDelegate<T>& taper, const AAX_IDisplayDelegate<T>& display,
                   bool automatable = false)
        : mIdentifier(identifier ? identifier : ""), mName(name), mTaper(taper.Clone()),
          mDisplay(display.Clone()), mAutomatable(automatable),
          mDefault(mTaper->ConstrainRealValue(defaultValue)), mValue(mDefault.load())
    {
    }

    AAX_CParameter(const AAX_CParameter&) = delete;
    AAX_CParameter& operator=(const AAX_CParameter&) = delete;

    T GetValue() const { return mValue.load(); }
    void SetValue(T value) { mValue.store(mTaper->ConstrainRealValue(value)); }
    T GetDefaultValue() const { return mDefault.load(); }
    void SetDefaultValue(T value) { mDefault.store(mTaper->ConstrainRealValue(value)); }

    AAX_CParamID Identifier() const override { return mIdentifier.c_str(); }
    const AAX_CString& Name() const override { return mName; }
    bool Automatable() const override { return mAutomatable; }

    double GetNormalizedValue() const override { return mTaper->RealToNormalized(GetValue()); }
    bool SetNormalizedValue(double normalizedValue) override
    {
        // NaN compares false with every number, so a range clamp cannot be relied on to catch it;
        // refusing it here keeps the stored value.
        if (std::isnan(normalizedValue))
            return false;
        SetValue(mTaper->NormalizedToReal(normalizedValue));
        return true;
    }
    double GetNormalizedDefaultValue() const override
    {
        return mTaper->RealToNormalized(GetDefaultValue());
    }
    bool SetNormalizedDefaultValue(double normalizedValue) override
    {
        if (std::isnan(normalizedValue))
            return false;
        SetDefaultValue(mTaper->NormalizedToReal(normalizedValue));
        return true;
    }
    // Needs no taper call, because mDefault was constrained when it was stored.
    void SetToDefaultValue() override { mValue.store(mDefault.load()); }

    int32_t GetNumberOfSteps() const override { return mSteps; }
    void SetNumberOfSteps(int32_t steps) override { mSteps = steps; }
    AAX_EParameterType GetType() const override { return mType; }
    void SetType(AAX_EParameterType type) override { mType = type; }

    bool GetValueString(int32_t maxChars, AAX_CString* text) const override
    {
        return mDisplay->ValueToString(GetValue(), maxChars, text);
    }
    bool GetStringFromNormalizedValue(double normalizedValue, int32_t maxChars,
                                      AAX_CString* text) const override
    {
        if (std::isnan(normalizedValue))
            return false;
        // Formats the given position without storing it, so the current value stays as it is.
        return mDisplay->ValueToString(mTaper->NormalizedToReal(normalizedValue), maxChars, text);
    }
    bool GetNormalizedValueFromString(const AAX_CString& text,
                                      double* normalizedValue) const override
    {
        T value{};
        // The output pointer is tested before the text is parsed. Parsing yields a real value,
        // which the taper then turns into a normalized one; the parameter itself does not change.
        if (!normalizedValue || !mDisplay->StringToValue(text, &value))
            return false;
        *normalizedValue = mTaper->RealToNormalized(value);
        return true;
    }
    bool SetValueFromString(const AAX_CString& text) override
    {
        T value{};
        if (!mDisplay->StringToValue(text, &value))
            return false;
        // Parsed text gives a real value, not a normalized one, so it goes straight to SetValue,
        // which still constrains it.
        SetValue(value);
        return true;
    }

    bool GetValueAsFloat(float* value) const override { return Get<float>(value); }
    // T is never int32_t, so this and SetValueWithInt32 answer false for every parameter.
    bool GetValueAsInt32(int32_t* value) const override { return Get<int32_t>(value); }
    bool GetValueAsBool(bool* value) const override { return Get<bool>(value); }
    bool GetValueAsDouble(double* value) const override { return Get<double>(value); }
    bool SetValueWithFloat(float value) override { return Set<float>(value); }
    bool SetValueWithInt32(int32_t value) override { return Set<int32_t>(value); }
    bool SetValueWithBool(bool value) override { return Set<bool>(value); }
    bool SetValueWithDouble(double value) override { return Set<double>(value); }

private:
    template <typename U> bool Get(U* value) const
    {
        // Types must match exactly and nothing is converted: with T = float, GetValueAsFloat
        // succeeds, while GetValueAsDouble answers false and leaves *value alone.
        if constexpr (std::is_same_v<T, U>)
        {
            if (!value)
                return false;
            *value = GetValue();
            return true;
        }
        else
        {
            (void)value;
            return false;
        }
    }

    template <typename U> bool Set(U value)
    {
        if constexpr (std::is_same_v<T, U>)
        {
            // Only floating-point types can hold NaN, so the test is left out for bool.
            if constexpr (std::is_floating_point_v<U>)
            {
                if (std::isnan(value))
                    return false;
            }
            SetValue(value);
            return true;
        }
        else
        {
            (void)value;
            return false;
        }
    }

    const std::string mIdentifier;
    const AAX_CString mName;
    const std::unique_ptr<AAX_ITaperDelegate<T>> mTaper;
    const std::unique_ptr<AAX_IDisplayDelegate<T>> mDisplay;
    const bool mAutomatable;
    // Must stay declared after mTaper and before mValue: members are initialized in declaration
    // order, mDefault needs the taper, and mValue loads mDefault.
    std::atomic<T> mDefault;
    std::atomic<T> mValue;
    std::atomic<int32_t> mSteps{128};
    std::atomic<AAX_EParameterType> mType{AAX_eParameterType_Continuous};
};
