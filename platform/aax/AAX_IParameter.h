#pragma once

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_CString.h"

#include <cstdint>

// One host parameter as the library holds it. Setters here apply the value at once; the
// host-facing path through automation is AAX_CEffectParameters::SetParameterNormalizedValue.
// Values may be read and written from the host's UI thread and its offline thread at once:
// each value is stored atomically.
class AAX_IParameter
{
public:
    virtual ~AAX_IParameter() = default;

    virtual AAX_CParamID Identifier() const = 0;
    virtual const AAX_CString& Name() const = 0;
    virtual bool Automatable() const = 0;

    // Values outside the taper's range are clamped to it; NaN is refused (false) and the
    // value stays.
    virtual double GetNormalizedValue() const = 0;
    virtual bool SetNormalizedValue(double normalizedValue) = 0;
    virtual double GetNormalizedDefaultValue() const = 0;
    virtual bool SetNormalizedDefaultValue(double normalizedValue) = 0;
    virtual void SetToDefaultValue() = 0;

    virtual int32_t GetNumberOfSteps() const = 0;
    virtual void SetNumberOfSteps(int32_t steps) = 0;
    virtual AAX_EParameterType GetType() const = 0;
    virtual void SetType(AAX_EParameterType type) = 0;

    // Display texts through the display delegate. maxChars > 0 cuts the text.
    virtual bool GetValueString(int32_t maxChars, AAX_CString* text) const = 0;
    virtual bool GetStringFromNormalizedValue(double normalizedValue, int32_t maxChars,
                                              AAX_CString* text) const = 0;
    virtual bool GetNormalizedValueFromString(const AAX_CString& text,
                                              double* normalizedValue) const = 0;
    virtual bool SetValueFromString(const AAX_CString& text) = 0;

    // Typed access: each answers false, touching nothing, unless the parameter holds a value
    // of exactly that type. The saved state uses these to learn what a parameter is.
    virtual bool GetValueAsFloat(float* value) const = 0;
    virtual bool GetValueAsInt32(int32_t* value) const = 0;
    virtual bool GetValueAsBool(bool* value) const = 0;
    virtual bool GetValueAsDouble(double* value) const = 0;
    virtual bool SetValueWithFloat(float value) = 0;
    virtual bool SetValueWithInt32(int32_t value) = 0;
    virtual bool SetValueWithBool(bool value) = 0;
    virtual bool SetValueWithDouble(double value) = 0;
};
