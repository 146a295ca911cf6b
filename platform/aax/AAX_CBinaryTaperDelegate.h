#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

// Two values: false is normalized 0.0, true is 1.0; normalized values of 0.5 and above read
// as true.
template <typename T> class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate(*this); }
    T GetMinimumValue() const override { return T(false); }
    T GetMaximumValue() const override { return T(true); }
    T ConstrainRealValue(T value) const override { return T(value != T(false)); }
    T NormalizedToReal(double normalizedValue) const override { return T(normalizedValue >= 0.5); }
    double RealToNormalized(T realValue) const override
    {
        return realValue != T(false) ? 1.0 : 0.0;
    }
};
