#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <algorithm>

// Straight line from minimum (normalized 0.0) to maximum (normalized 1.0), no rounding.
// Values outside the range are clamped to it; the clamp happens in double precision before
// the value is narrowed to T, so no input overflows T.
template <typename T> class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate(T minValue = T(0), T maxValue = T(1))
        : mMin(std::min(minValue, maxValue)), mMax(std::max(minValue, maxValue))
    {
    }

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate(*this); }
    T GetMinimumValue() const override { return mMin; }
    T GetMaximumValue() const override { return mMax; }
    T ConstrainRealValue(T value) const override { return std::clamp(value, mMin, mMax); }

    T NormalizedToReal(double normalizedValue) const override
    {
        const double lo = static_cast<double>(mMin);
        const double hi = static_cast<double>(mMax);
        return static_cast<T>(std::clamp(lo + normalizedValue * (hi - lo), lo, hi));
    }

    double RealToNormalized(T realValue) const override
    {
        const double lo = static_cast<double>(mMin);
        const double hi = static_cast<double>(mMax);
        if (hi == lo)
            return 0.0;
        return std::clamp((static_cast<double>(ConstrainRealValue(realValue)) - lo) / (hi - lo),
                          0.0, 1.0);
    }

private:
    T mMin;
    T mMax;
};
